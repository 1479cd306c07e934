// Tolvalink replies come from the network and are read by position: split and take every value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "account/TOLVAAuthorisation.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view reply(reinterpret_cast<const char*>(data), size);
  std::string value;
  for (const std::string& member : TOLVAAuthorisation::splitMembers(reply)) {
    for (const char* key : {"uid", "name", "msg", "nick", "sex", "city", "sign", "avatar",
                            "country", "province", "access_token", "refresh_token"}) {
      if (TOLVAAuthorisation::memberValue(member, key, value) && value.size() >= member.size())
        __builtin_trap();
    }
  }
  return 0;
}
