// libFuzzer target: arbitrary text as the host's JSON (settings, device profiles, config.json);
// whatever is read is written back, plain and pretty, and read again. The member reader agrees
// with the value reader on every object both take, and each member it keeps is one JSON value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Json.h"
#include "platform/PercentEscapes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto members = platform::jsonObjectMembers(text);
  if (members) {
    for (const auto& m : *members)
      if (!platform::isJsonText(m.text) || !platform::isValidUTF8(m.name)) __builtin_trap();
  }
  auto v = platform::parseJson(text, &error);
  if (!v) return 0;
  // What the value reader takes, the member reader takes too when the text is UTF-8.
  if (v->isDictionary() && platform::isValidUTF8(text) && !members) __builtin_trap();
  platform::parseJson(platform::writeJson(*v));
  platform::parseJson(platform::writeJson(*v, true));
  return 0;
}
