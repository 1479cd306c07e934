// A posed skeleton made from skeleton data: bones with world transforms, slots with attachments.
#pragma once

#include <vector>

#include "engine/skeleton/SkeletonData.h"

struct skSkeleton;

struct skBone {
  const skBoneData* data = nullptr;
  skSkeleton* skeleton = nullptr;
  skBone* parent = nullptr;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  // World transform (a, b; c, d) and position, relative to the skeleton's position.
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
};

struct skSlot {
  const skSlotData* data = nullptr;
  skBone* bone = nullptr;
  float r = 1, g = 1, b = 1, a = 1;
  skAttachment* attachment = nullptr;     // owned by a skin
  std::vector<float> attachmentVertices;  // deformed vertex values, when any
};

struct skSkeleton {
  const skSkeletonData* data = nullptr;
  std::vector<skBone> bones;
  std::vector<skSlot> slots;
  std::vector<skSlot*> drawOrder;
  const skSkin* skin = nullptr;
  float x = 0, y = 0;
  float r = 1, g = 1, b = 1, a = 1;
};

// The data must outlive the skeleton.
skSkeleton* skSkeleton_create(const skSkeletonData* data);
void skSkeleton_dispose(skSkeleton* self);
void skSkeleton_setToSetupPose(skSkeleton* self);
void skSkeleton_updateWorldTransform(skSkeleton* self);
// Searches the skeleton's skin, then the default skin.
skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex,
                                                   const char* name);
