// The iOS side of the SDK bridge: the script event relay, which maps a short message to a script
// event and has the engine dispatch it in a later frame, from any thread; the payment and share
// requests of the scripts; and the payment target of every payment they start.
//
// Each payment ends for the scripts with exactly one event: "pay_give_up" when the order was
// given up, "pay_success" for the result 9000, "pay_failure" for any other non-zero result.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "payment/VMPaymentDelegate.h"
#include "platform/Value.h"

class SDKUtilIOSImp : public VMPaymentDelegate {
 public:
  // The game's application identifier, the game id of every payment order.
  static constexpr const char* kGameID = "1297042507";

  static SDKUtilIOSImp& sharedInstance();
  // The same instance, for those that hold it weakly (the payment flow).
  static std::shared_ptr<SDKUtilIOSImp> sharedPointer();

  // Callable on any thread; unknown messages are ignored.
  void sendMessage(const std::string& message);
  // The script event a relay message maps to, or null when none does.
  static const char* eventForMessage(const std::string& message);

  // A script's payment request (JSON text): registers the payment configuration, then starts a
  // game payment for a request that is a JSON object. Main thread.
  void payment(const std::string& request);
  // A script's share request (JSON text): the share menu for a request that is a JSON object.
  void shareSDK(const std::string& request);

  // The payment order dictionary for a payment request object.
  static platform::Value paymentOrder(const platform::Value& request);

  void paymentWithOption(const platform::Value& option) override;
  void didFinishedPayment(const platform::Value& result) override;
  bool isDebugPayment() override { return true; }

  SDKUtilIOSImp() = default;
};
