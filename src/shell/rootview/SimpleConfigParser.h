// Reads "config.json" once for the screen orientation: only init_cfg.isLandscape matters.
#pragma once

#include <memory>
#include <string>

#include "platform/Value.h"

class SimpleConfigParser {
 public:
  // Creates the parser and reads the configuration on the first call.
  static SimpleConfigParser* getInstance();
  // Forgets the singleton so the next getInstance reads again (tests).
  static void destroyInstance();

  SimpleConfigParser() = default;
  // Reads from `path`, or from "config.json" through the search paths when it is empty.
  void readConfig(const std::string& path = "");
  bool isLanscape() const { return isLandscape_; }

 private:
  bool isLandscape_ = true;
  platform::Value document_;  // kept for the life of the process; only the flag is read
};
