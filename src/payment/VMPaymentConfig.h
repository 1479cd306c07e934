// The process-wide payment configuration (the sandbox switch), the value object the host fills
// before a payment, and the payment service's addresses, which are settings.
#pragma once

#include <string>

class VMPaymentConfig {
 public:
  static VMPaymentConfig& sharedInstance();

  bool isSandBox() const { return isSandBox_; }
  void setIsSandBox(bool v) { isSandBox_ = v; }

 private:
  VMPaymentConfig() = default;
  bool isSandBox_ = false;
};

class VMPaymentConfigData {
 public:
  bool isSandBox() const { return isSandBox_; }
  void setIsSandBox(bool v) { isSandBox_ = v; }

 private:
  bool isSandBox_ = false;
};

namespace payment {

// "payment.configURL": the production configuration service, path "/sdk/paysdk_callback.aspx".
std::string paymentURL();
// "payment.sandboxConfigURL": the sandbox configuration service, same path.
std::string sandboxPaymentURL();
// "payment.markerHost": the host the page markers carry (the production service's host).
std::string markerHost();

}  // namespace payment
