// Feeds arbitrary bytes to every unarchiving entry point, with one registered class so that the
// coded-object paths (nested objects, arrays of objects, scalar members) are reached too.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/NSKeyedArchiver.h"
#include "platform/NSKeyedUnarchiver.h"

namespace {

class Probe : public platform::NSCoding {
 public:
  std::string archiveClassName() const override { return "Probe"; }
  void encodeWithCoder(platform::NSKeyedArchiver&) const override {}
};

bool registerProbe() {
  platform::NSKeyedUnarchiver::registerClass("Probe", [](platform::NSKeyedUnarchiver& c) {
    c.decodeObjectForKey("name");
    c.decodeIntegerForKey("level");
    c.decodeBoolForKey("vip");
    c.decodeDoubleForKey("ratio");
    c.decodeCodingObjectForKey("child");
    c.decodeCodingArrayForKey("children");
    return std::make_shared<Probe>();
  });
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = registerProbe();
  (void)registered;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  platform::NSKeyedUnarchiver::unarchiveObjectWithData(bytes);
  platform::NSKeyedUnarchiver::unarchiveCodingObjectWithData(bytes);
  platform::NSKeyedUnarchiver::unarchiveCodingArrayWithData(bytes);
  return 0;
}
