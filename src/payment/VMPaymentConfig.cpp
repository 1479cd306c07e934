// Each setting is read here and nowhere else, with its default.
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

namespace {
const char kConfigURLSetting[] = "payment.configURL";
const char kConfigURLDefault[] = "https://pay.velmora.com/sdk/paysdk_callback.aspx";
const char kSandboxURLSetting[] = "payment.sandboxConfigURL";
const char kSandboxURLDefault[] = "https://paytest.velmora.com/sdk/paysdk_callback.aspx";
const char kMarkerHostSetting[] = "payment.markerHost";
}  // namespace

std::string paymentURL() {
  return platform::Settings::shared().get(kConfigURLSetting, kConfigURLDefault);
}

std::string sandboxPaymentURL() {
  return platform::Settings::shared().get(kSandboxURLSetting, kSandboxURLDefault);
}

std::string markerHost() {
  // The setting wins. Without it the host comes from the production address, in sandbox mode too:
  // pay.velmora.com by default. An address that cannot be split gives an empty host.
  if (auto host = platform::Settings::shared().find(kMarkerHostSetting)) return *host;
  auto parts = platform::splitURL(paymentURL());
  return parts ? parts->host : std::string();
}

}  // namespace payment
