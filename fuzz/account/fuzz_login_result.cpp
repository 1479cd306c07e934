// Arbitrary text as a navigation of the login page: the login result reader, against a fixed
// login result address and against one taken from the input itself.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/VMLogin.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  const std::string address = "https://login.example/oauth/loginSDK.aspx";
  if (auto r = VMLogin::recogniseLoginResult(url, address)) {
    if (r->hasQuery != static_cast<bool>(r->result)) __builtin_trap();
    // Every value is a piece of the decoded text, which is never longer than the URL.
    if (r->result && r->result->token().size() > url.size()) __builtin_trap();
  }
  size_t q = url.find('?');
  if (q != std::string::npos) VMLogin::recogniseLoginResult(url, url.substr(0, q));
  return 0;
}
