// libFuzzer target: arbitrary text through skSkeletonJson_readSkeletonData. A loader that makes
// every attachment lets inputs reach meshes, deforms and timelines; a result is posed as a
// skeleton so its bone and slot links are followed.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonJson.h"
#include "platform/Log.h"
#include "skeleton/SkelWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool quiet = [] {
    platform::setLogSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  static skAttachmentLoader* loader = skelw::createPlainLoader();
  skSkeletonJson* reader = skSkeletonJson_createWithLoader(loader);
  reader->scale = size > 0 && (data[size - 1] & 1) ? 0.5f : 1.0f;
  skSkeletonData* skeleton =
      skSkeletonJson_readSkeletonData(reader, reinterpret_cast<const char*>(data), size);
  if (skeleton) {
    skSkeleton* posed = skSkeleton_create(skeleton);
    skSkeleton_updateWorldTransform(posed);
    skSkeleton_dispose(posed);
  }
  skSkeletonData_dispose(skeleton);
  skSkeletonJson_dispose(reader);
  return 0;
}
