// The binary skeleton reader: builds the runtime's skeleton data from a binary skeleton file.
//
// File layout, in order (varints optimize positive unless marked zigzag; x = times the scale):
//   header     hash, version (texts); width, height (floats); nonessential (byte);
//              images path (text, nonessential only)
//   bones      count; name, parent (0 none, k the k-th bone), x x, y x, scaleX, scaleY, rotation,
//              length x, flipX, flipY, inheritScale, inheritRotation (bytes), colour (nonessential)
//   ik         count; name, bone count and indexes, target index, mix (float), bend (byte, 0 = -1)
//   slots      count; name, bone index, colour (int32 RGBA), attachment (text), additive (varint)
//   skins      default skin slot entries, then count; name and slot entries per named skin.
//              Slot entries: slot count (at least 1); per slot its index and attachment count;
//              per attachment a placeholder name and an attachment record
//   events     count; name, int (zigzag), float, string
//   animations count; name, then slot, bone, IK, deform, draw-order and event timelines
// Failures log one line and give null; whatever was built is disposed.
#pragma once

#include <cstdint>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/SkeletonData.h"

class Stream;

struct skSkeletonBinary {
  uint8_t color[4] = {0, 0, 0, 0};  // kept for layout; the reader does not use it
  float scale = 1;
  skAttachmentLoader* attachmentLoader = nullptr;
  int ownsLoader = 0;
};

// A reader with its own atlas attachment loader.
skSkeletonBinary* skSkeletonBinary_create(const skAtlas* atlas);
// A reader on the caller's loader, which it does not dispose.
skSkeletonBinary* skSkeletonBinary_createWithLoader(skAttachmentLoader* attachmentLoader);
void skSkeletonBinary_dispose(skSkeletonBinary* self);
skSkeletonData* skSkeletonBinary_readSkeletonDataFile(skSkeletonBinary* self, const char* path);
// New data owned by the caller, or null.
skSkeletonData* skSkeletonBinary_readSkeletonData(skSkeletonBinary* self, Stream* stream);
