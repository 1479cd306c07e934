// libFuzzer target: arbitrary bytes as a property list (Info.plist, keychain attributes), XML or
// binary; whatever is read is written back in both forms and read again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/Plist.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  auto v = platform::parsePlist(bytes);
  if (!v) return 0;
  platform::parsePlist(platform::writePlistXml(*v));
  platform::parsePlist(platform::writePlistBinary(*v));
  return 0;
}
