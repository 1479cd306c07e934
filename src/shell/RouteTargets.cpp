// Until a service is linked in, its target answers NO and its hook does nothing.
#include "shell/RouteTargets.h"

bool quickLoginFromURL(const std::string&, const std::optional<std::string>&) {
  return false;
}

bool paymentReturnFromURL(const std::string&) {
  return false;
}

void paymentForegroundHook() {}
