// Setup-pose records and the skeleton data tables that own them.
#include "engine/skeleton/SkeletonData.h"

// Creates, looks up and releases the setup-pose records of a skeleton. The create functions turn a
// null name into an empty one and return a record that the caller owns until it is put into a
// table of skSkeletonData or, for attachments, into a skin. Links between records, such as a
// bone's parent or a slot's bone, are borrowed pointers, so releasing one record leaves the linked
// ones alone. skSkeletonData_dispose then releases the whole model through its tables.
skBoneData* skBoneData_create(const char* name, skBoneData* parent) {
  auto* self = new skBoneData();
  self->name = name ? name : "";
  self->parent = parent;
  return self;
}

void skBoneData_dispose(skBoneData* self) {
  delete self;
}

skSlotData* skSlotData_create(const char* name, const skBoneData* boneData) {
  auto* self = new skSlotData();
  self->name = name ? name : "";
  self->boneData = boneData;
  return self;
}

// Null clears the name, which means that the slot has no setup attachment.
void skSlotData_setAttachmentName(skSlotData* self, const char* attachmentName) {
  self->attachmentName = attachmentName ? attachmentName : "";
}

void skSlotData_dispose(skSlotData* self) {
  delete self;
}

skIkConstraintData* skIkConstraintData_create(const char* name) {
  auto* self = new skIkConstraintData();
  self->name = name ? name : "";
  return self;
}

void skIkConstraintData_dispose(skIkConstraintData* self) {
  delete self;
}

skEventData* skEventData_create(const char* name) {
  auto* self = new skEventData();
  self->name = name ? name : "";
  return self;
}

void skEventData_dispose(skEventData* self) {
  delete self;
}

skEvent* skEvent_create(const skEventData* data) {
  auto* self = new skEvent();
  self->data = data;
  return self;
}

void skEvent_dispose(skEvent* self) {
  delete self;
}

skSkin* skSkin_create(const char* name) {
  auto* self = new skSkin();
  self->name = name ? name : "";
  return self;
}

void skSkin_dispose(skSkin* self) {
  if (!self) return;
  // The entries hold raw pointers, so their attachments must be released before the vector goes.
  for (auto& e : self->entries) skAttachment_dispose(e.attachment);
  delete self;
}

void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment) {
  for (auto& e : self->entries) {
    // Slot and name together form the key. Replacing in place keeps one entry per key and leaves
    // the order of the others unchanged.
    if (e.slotIndex == slotIndex && e.name == name) {
      skAttachment_dispose(e.attachment);
      e.attachment = attachment;
      return;
    }
  }
  self->entries.push_back({slotIndex, name, attachment});
}

skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name) {
  for (const auto& e : self->entries) {
    if (e.slotIndex == slotIndex && e.name == name) return e.attachment;
  }
  return nullptr;
}

skSkeletonData* skSkeletonData_create() {
  return new skSkeletonData();
}

void skSkeletonData_dispose(skSkeletonData* self) {
  if (!self) return;
  for (auto* b : self->bones) skBoneData_dispose(b);
  for (auto* s : self->slots) skSlotData_dispose(s);
  // defaultSkin is not disposed separately: it is also in skins, and a second release would free
  // it twice.
  for (auto* s : self->skins) skSkin_dispose(s);
  for (auto* e : self->events) skEventData_dispose(e);
  for (auto* a : self->animations) skAnimation_dispose(a);
  for (auto* k : self->ikConstraints) skIkConstraintData_dispose(k);
  delete self;
}

namespace {

// Linear search shared by the tables whose records have a name. With duplicate names the lowest
// index wins, and entries must not be null because they are dereferenced.
template <typename T>
int findIndex(const std::vector<T*>& table, const char* name) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (table[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* name) {
  return findIndex(self->bones, name);
}

int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* name) {
  return findIndex(self->slots, name);
}

int skSkeletonData_findSkinIndex(const skSkeletonData* self, const char* name) {
  return findIndex(self->skins, name);
}

int skSkeletonData_findEventIndex(const skSkeletonData* self, const char* name) {
  return findIndex(self->events, name);
}

int skSkeletonData_findIkConstraintIndex(const skSkeletonData* self, const char* name) {
  return findIndex(self->ikConstraints, name);
}

skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* name) {
  int i = findIndex(self->animations, name);
  // The -1 of a failed search must be caught before it is used as an index.
  return i < 0 ? nullptr : self->animations[i];
}
