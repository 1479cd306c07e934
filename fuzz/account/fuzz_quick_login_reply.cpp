// Arbitrary bytes as the companion login service's reply body.
#include <cstddef>
#include <cstdint>
#include <string>

#include "account/VMQuickLoginReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  VMQuickLoginReply::tokenFromReply(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
