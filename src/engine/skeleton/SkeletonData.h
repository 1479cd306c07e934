// Setup-pose data of a skeleton: bones, slots, IK constraints, skins, events and animations. Tables
// own their entries and hold only filled ones, so disposal can walk them whole.
#pragma once

#include <string>
#include <vector>

#include "engine/skeleton/Animation.h"
#include "engine/skeleton/Attachment.h"

struct skBoneData {
  std::string name;
  skBoneData* parent = nullptr;
  float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
  int flipX = 0, flipY = 0;
  int inheritScale = 1, inheritRotation = 1;
};

skBoneData* skBoneData_create(const char* name, skBoneData* parent);
void skBoneData_dispose(skBoneData* self);

struct skSlotData {
  std::string name;
  const skBoneData* boneData = nullptr;
  std::string attachmentName;  // empty: no setup attachment
  float r = 1, g = 1, b = 1, a = 1;
  int additiveBlending = 0;
};

skSlotData* skSlotData_create(const char* name, const skBoneData* boneData);
void skSlotData_setAttachmentName(skSlotData* self, const char* attachmentName);
void skSlotData_dispose(skSlotData* self);

struct skIkConstraintData {
  std::string name;
  std::vector<skBoneData*> bones;
  skBoneData* target = nullptr;
  int bendDirection = 1;
  float mix = 1;
};

skIkConstraintData* skIkConstraintData_create(const char* name);
void skIkConstraintData_dispose(skIkConstraintData* self);

struct skEventData {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

skEventData* skEventData_create(const char* name);
void skEventData_dispose(skEventData* self);

// One firing of an event, with values that may differ from its data's.
struct skEvent {
  const skEventData* data = nullptr;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

skEvent* skEvent_create(const skEventData* data);
// Null is allowed.
void skEvent_dispose(skEvent* self);

struct skSkinEntry {
  int slotIndex;
  std::string name;
  skAttachment* attachment;
};

struct skSkin {
  std::string name;
  std::vector<skSkinEntry> entries;
};

skSkin* skSkin_create(const char* name);
void skSkin_dispose(skSkin* self);
// Takes ownership; an attachment already under the same slot and name is replaced and disposed.
void skSkin_addAttachment(skSkin* self, int slotIndex, const char* name, skAttachment* attachment);
skAttachment* skSkin_getAttachment(const skSkin* self, int slotIndex, const char* name);

struct skSkeletonData {
  std::string version;
  std::string hash;
  float width = 0, height = 0;
  std::vector<skBoneData*> bones;
  std::vector<skSlotData*> slots;
  std::vector<skSkin*> skins;
  skSkin* defaultSkin = nullptr;  // also skins[0] when present
  std::vector<skEventData*> events;
  std::vector<skAnimation*> animations;
  std::vector<skIkConstraintData*> ikConstraints;
};

skSkeletonData* skSkeletonData_create();
// Null is allowed.
void skSkeletonData_dispose(skSkeletonData* self);
// Lookups by name; -1 or null when absent.
int skSkeletonData_findBoneIndex(const skSkeletonData* self, const char* name);
int skSkeletonData_findSlotIndex(const skSkeletonData* self, const char* name);
int skSkeletonData_findSkinIndex(const skSkeletonData* self, const char* name);
int skSkeletonData_findEventIndex(const skSkeletonData* self, const char* name);
int skSkeletonData_findIkConstraintIndex(const skSkeletonData* self, const char* name);
skAnimation* skSkeletonData_findAnimation(const skSkeletonData* self, const char* name);
