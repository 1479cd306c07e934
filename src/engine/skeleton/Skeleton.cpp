// Skeleton instances: setup pose and a plain parent-to-child world transform.
#include "engine/skeleton/Skeleton.h"

#include <cmath>

// Builds a posed skeleton from shared, read-only data and computes its bones' world transforms.
// Creation copies the table layout into bones and slots, links them by pointer and then applies
// the setup pose. The pose functions write local values; skSkeleton_updateWorldTransform must run
// afterwards to bring the world matrices in line with them.
skSkeleton* skSkeleton_create(const skSkeletonData* data) {
  auto* self = new skSkeleton();
  self->data = data;
  // Sized once so that the parent, bone and draw-order pointers stay valid.
  self->bones.resize(data->bones.size());
  for (size_t i = 0; i < data->bones.size(); ++i) {
    skBone& bone = self->bones[i];
    bone.data = data->bones[i];
    bone.skeleton = self;
    // Only earlier bones are searched, so a linked parent always precedes its child in the array.
    for (size_t p = 0; p < i && bone.data->parent; ++p) {
      if (data->bones[p] == bone.data->parent) bone.parent = &self->bones[p];
    }
  }
  self->slots.resize(data->slots.size());
  for (size_t i = 0; i < data->slots.size(); ++i) {
    skSlot& slot = self->slots[i];
    slot.data = data->slots[i];
    for (size_t b = 0; b < data->bones.size(); ++b) {
      if (data->bones[b] == slot.data->boneData) slot.bone = &self->bones[b];
    }
    // The setup pose below assigns drawOrder by index, so the entries must exist first.
    self->drawOrder.push_back(&slot);
  }
  skSkeleton_setToSetupPose(self);
  return self;
}

void skSkeleton_dispose(skSkeleton* self) {
  delete self;
}

skAttachment* skSkeleton_getAttachmentForSlotIndex(const skSkeleton* self, int slotIndex,
                                                   const char* name) {
  if (self->skin) {
    if (skAttachment* a = skSkin_getAttachment(self->skin, slotIndex, name)) return a;
  }
  return self->data->defaultSkin ? skSkin_getAttachment(self->data->defaultSkin, slotIndex, name)
                                 : nullptr;
}

void skSkeleton_setToSetupPose(skSkeleton* self) {
  for (skBone& bone : self->bones) {
    bone.x = bone.data->x;
    bone.y = bone.data->y;
    bone.rotation = bone.data->rotation;
    bone.scaleX = bone.data->scaleX;
    bone.scaleY = bone.data->scaleY;
  }
  for (size_t i = 0; i < self->slots.size(); ++i) {
    skSlot& slot = self->slots[i];
    slot.r = slot.data->r;
    slot.g = slot.data->g;
    slot.b = slot.data->b;
    slot.a = slot.data->a;
    // Without deformed values, mesh vertices come from the attachment again.
    slot.attachmentVertices.clear();
    slot.attachment = slot.data->attachmentName.empty()
                          ? nullptr
                          : skSkeleton_getAttachmentForSlotIndex(self, static_cast<int>(i),
                                                                 slot.data->attachmentName.c_str());
    self->drawOrder[i] = &slot;
  }
}

void skSkeleton_updateWorldTransform(skSkeleton* self) {
  // Array order is enough here: a parent's matrix is finished before its children read it.
  for (skBone& bone : self->bones) {
    const float radians = bone.rotation * static_cast<float>(M_PI) / 180.0f;
    const float cs = std::cos(radians), sn = std::sin(radians);
    // Rotation times scale, with a and c as the x axis. Rotation 90 with scaleX 2 gives la = 0 and
    // lc = 2, so local x points along y at double length.
    float la = cs * bone.scaleX, lb = -sn * bone.scaleY;
    float lc = sn * bone.scaleX, ld = cs * bone.scaleY;
    // Flipping negates a whole row, which mirrors the resulting x (or y, below) after rotation and
    // scale.
    if (bone.data->flipX) la = -la, lb = -lb;
    if (bone.data->flipY) lc = -lc, ld = -ld;
    const skBone* p = bone.parent;
    if (!p) {
      bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
      bone.worldX = bone.x, bone.worldY = bone.y;
      continue;
    }
    // The bone's position is a point in its parent's space, so it goes through the parent's full
    // matrix.
    bone.worldX = p->a * bone.x + p->b * bone.y + p->worldX;
    bone.worldY = p->c * bone.x + p->d * bone.y + p->worldY;
    if (bone.data->inheritRotation && bone.data->inheritScale) {
      bone.a = p->a * la + p->b * lc;
      bone.b = p->a * lb + p->b * ld;
      bone.c = p->c * la + p->d * lc;
      bone.d = p->c * lb + p->d * ld;
    } else {
      bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
    }
  }
}
