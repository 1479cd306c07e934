// Until the account service's quick login is linked in, its target answers NO.
#include "shell/RouteTargets.h"

#include "payment/VMPayment.h"

bool quickLoginFromURL(const std::string&, const std::optional<std::string>&) {
  return false;
}

// The payment service takes every URL the Alipay client returns with: YES.
bool paymentReturnFromURL(const std::string& url) {
  VMPayment::finishPaymentFromURL(url);
  return true;
}

void paymentForegroundHook() {
  VMPayment::paymentWillEnterForeground();
}
