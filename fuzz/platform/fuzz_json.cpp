// libFuzzer target: arbitrary text as the host's JSON (settings, device profiles, config.json);
// whatever is read is written back, plain and pretty, and read again.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto v = platform::parseJson(text, &error);
  if (!v) return 0;
  platform::parseJson(platform::writeJson(*v));
  platform::parseJson(platform::writeJson(*v, true));
  return 0;
}
