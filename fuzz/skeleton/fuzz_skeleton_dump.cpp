// libFuzzer target: what `gameshell --dump-skeleton` does with a pair of outside files. The input
// is an atlas text, a NUL byte, then the skeleton: binary bytes, or JSON text when they begin
// with '{'. Whatever loads is written out as the dump.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/SkeletonJson.h"
#include "platform/Log.h"
#include "skeleton/SkeletonBinary.h"
#include "skeleton/SkeletonDump.h"
#include "skeleton/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    platform::setLogSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const size_t nul = in.find('\0');
  if (nul == std::string_view::npos || nul > 1 << 20) return 0;
  skAtlas* atlas = skAtlas_create(in.data(), static_cast<int>(nul));
  if (!atlas) return 0;
  const std::string_view skel = in.substr(nul + 1);
  skSkeletonData* skeleton = nullptr;
  if (skel.starts_with("{")) {
    skSkeletonJson* reader = skSkeletonJson_create(atlas);
    skeleton = skSkeletonJson_readSkeletonData(reader, skel.data(), skel.size());
    skSkeletonJson_dispose(reader);
  } else {
    skSkeletonBinary* reader = skSkeletonBinary_create(atlas);
    Stream stream{std::string(skel)};
    skeleton = skSkeletonBinary_readSkeletonData(reader, &stream);
    skSkeletonBinary_dispose(reader);
  }
  if (skeleton) dumpSkeletonData(skeleton);
  skSkeletonData_dispose(skeleton);
  skAtlas_dispose(atlas);
  return 0;
}
