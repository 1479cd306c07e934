// libFuzzer target: arbitrary bytes through skSkeletonBinary_readSkeletonData. A loader that makes
// every attachment lets inputs reach the mesh, deform and timeline code; a result is posed as a
// skeleton so its bone and slot links are followed. The dump has a target of its own.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/Skeleton.h"
#include "platform/Log.h"
#include "skeleton/SkelWriter.h"
#include "skeleton/SkeletonBinary.h"
#include "skeleton/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    platform::setLogSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  static skAttachmentLoader* loader = skelw::createPlainLoader();
  skSkeletonBinary* reader = skSkeletonBinary_createWithLoader(loader);
  // The first byte picks the scale, so scaled paths are covered too.
  reader->scale = size > 0 && (data[0] & 1) ? 0.5f : 1.0f;
  Stream stream(std::string(reinterpret_cast<const char*>(data), size));
  skSkeletonData* skeleton = skSkeletonBinary_readSkeletonData(reader, &stream);
  if (skeleton) {
    skSkeleton* posed = skSkeleton_create(skeleton);
    skSkeleton_updateWorldTransform(posed);
    skSkeleton_dispose(posed);
  }
  skSkeletonData_dispose(skeleton);
  skSkeletonBinary_dispose(reader);
  return 0;
}
