// The iOS side of the SDK bridge. For now: the script event relay, which maps a short message to
// a script event and has the engine dispatch it in a later frame, from any thread.
#pragma once

#include <string>

class SDKUtilIOSImp {
 public:
  static SDKUtilIOSImp& sharedInstance();
  // Callable on any thread; unknown messages are ignored.
  void sendMessage(const std::string& message);
  // The script event a relay message maps to, or null when none does.
  static const char* eventForMessage(const std::string& message);

 private:
  SDKUtilIOSImp() = default;
};
