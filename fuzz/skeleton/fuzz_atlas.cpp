// libFuzzer target: arbitrary text as an atlas; every region found is looked up again by name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/skeleton/Atlas.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    platform::setLogSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (size > 1 << 20) return 0;
  skAtlas* atlas = skAtlas_create(reinterpret_cast<const char*>(data), static_cast<int>(size));
  if (atlas) {
    for (const skAtlasRegion& r : atlas->regions) skAtlas_findRegion(atlas, r.name.c_str());
  }
  skAtlas_dispose(atlas);
  return 0;
}
