// The account and payment services' entry points.
#include "shell/ServiceEntryPoints.h"

#include "account/VMLogin.h"
#include "payment/VMPayment.h"

bool quickLoginFromURL(const std::string& url, const std::optional<std::string>& source) {
  return VMLogin::quickLoginWithOpenURL(url, source);
}

// The payment service takes every URL the Alipay client returns with: YES.
bool paymentReturnFromURL(const std::string& url) {
  VMPayment::finishPaymentFromURL(url);
  return true;
}

void paymentForegroundHook() {
  VMPayment::paymentWillEnterForeground();
}
