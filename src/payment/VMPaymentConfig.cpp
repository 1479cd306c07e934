// Each setting is read here and nowhere else; its default is in the settings table.
#include "payment/VMPaymentConfig.h"

#include "platform/Settings.h"
#include "platform/URLParts.h"

// Keeps one process-wide configuration object and resolves the payment addresses. The address
// functions ask the settings on each call and hold no copy here.
VMPaymentConfig& VMPaymentConfig::sharedInstance() {
  static VMPaymentConfig config;
  return config;
}

namespace payment {

std::string paymentURL() {
  return platform::Settings::shared().get("payment.configURL");
}

std::string sandboxPaymentURL() {
  return platform::Settings::shared().get("payment.sandboxConfigURL");
}

std::string markerHost() {
  if (auto host = platform::Settings::shared().find("payment.markerHost")) return *host;
  auto parts = platform::splitURL(paymentURL());
  return parts ? parts->host : std::string();
}

}  // namespace payment
