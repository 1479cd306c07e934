// The account and payment services' entry points that the application delegate calls: the quick
// login and the payment return (its default route targets), and the payment foreground hook.
#pragma once

#include <optional>
#include <string>

// Quick login from a companion app's return URL (and the Tolvalink authorisation).
bool quickLoginFromURL(const std::string& url, const std::optional<std::string>& source);
// The Alipay client's return URL.
bool paymentReturnFromURL(const std::string& url);
// Before the foreground event is dispatched.
void paymentForegroundHook();
