// Animations and the nine timeline kinds. Frames are flat float arrays whose first value per frame
// is its time; curve timelines keep one curve per gap between frames.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct skAttachment;
struct skEvent;

enum skTimelineType {
  SK_TIMELINE_SCALE,
  SK_TIMELINE_ROTATE,
  SK_TIMELINE_TRANSLATE,
  SK_TIMELINE_COLOR,
  SK_TIMELINE_ATTACHMENT,
  SK_TIMELINE_EVENT,
  SK_TIMELINE_DRAWORDER,
  SK_TIMELINE_FFD,
  SK_TIMELINE_IKCONSTRAINT,
};

struct skTimeline;
using skTimelineDisposeFn = void (*)(skTimeline*);

struct skTimeline {
  skTimelineType type;
  skTimelineDisposeFn dispose = nullptr;
  int frameStride = 1;  // values per frame in `frames`
  std::vector<float> frames;
};

void skTimeline_dispose(skTimeline* self);
int skTimeline_getFrameCount(const skTimeline* self);
float skTimeline_getFrameTime(const skTimeline* self, int frameIndex);

enum skCurveType { SK_CURVE_LINEAR = 0, SK_CURVE_STEPPED = 1, SK_CURVE_BEZIER = 2 };

struct skCurveTimeline : skTimeline {
  // Per gap between frames: type, cx1, cy1, cx2, cy2.
  std::vector<float> curves;
};

void skCurveTimeline_setLinear(skCurveTimeline* self, int frameIndex);
void skCurveTimeline_setStepped(skCurveTimeline* self, int frameIndex);
void skCurveTimeline_setCurve(skCurveTimeline* self, int frameIndex, float cx1, float cy1,
                              float cx2, float cy2);
skCurveType skCurveTimeline_getCurveType(const skCurveTimeline* self, int frameIndex);

// Rotate (time, angle), translate and scale (time, x, y).
struct skBaseTimeline : skCurveTimeline {
  int boneIndex = 0;
};
using skRotateTimeline = skBaseTimeline;
using skTranslateTimeline = skBaseTimeline;
using skScaleTimeline = skBaseTimeline;

skRotateTimeline* skRotateTimeline_create(int frameCount);
void skRotateTimeline_setFrame(skRotateTimeline* self, int frameIndex, float time, float angle);
skTranslateTimeline* skTranslateTimeline_create(int frameCount);
skScaleTimeline* skScaleTimeline_create(int frameCount);
// Also the scale timeline's setter.
void skTranslateTimeline_setFrame(skTranslateTimeline* self, int frameIndex, float time, float x,
                                  float y);

struct skColorTimeline : skCurveTimeline {
  int slotIndex = 0;
};
skColorTimeline* skColorTimeline_create(int frameCount);
void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g,
                              float b, float a);

struct skAttachmentTimeline : skTimeline {
  int slotIndex = 0;
  std::vector<std::string> attachmentNames;  // empty: no attachment
};
skAttachmentTimeline* skAttachmentTimeline_create(int frameCount);
void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName);

struct skEventTimeline : skTimeline {
  std::vector<skEvent*> events;  // owned
};
skEventTimeline* skEventTimeline_create(int frameCount);
// Takes ownership of the event.
void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, float time, skEvent* event);

struct skDrawOrderTimeline : skTimeline {
  int slotsCount = 0;
  std::vector<std::vector<int>> drawOrders;
};
skDrawOrderTimeline* skDrawOrderTimeline_create(int frameCount, int slotsCount);
// Copies slotsCount entries of drawOrder.
void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time,
                                  const int* drawOrder);

struct skFFDTimeline : skCurveTimeline {
  int slotIndex = 0;
  const skAttachment* attachment = nullptr;  // owned by a skin
  int frameVerticesCount = 0;
  std::vector<std::vector<float>> frameVertices;
};
skFFDTimeline* skFFDTimeline_create(int frameCount, int frameVerticesCount);
// Copies frameVerticesCount values.
void skFFDTimeline_setFrame(skFFDTimeline* self, int frameIndex, float time, const float* vertices);

struct skIkConstraintTimeline : skCurveTimeline {
  int ikConstraintIndex = 0;
};
skIkConstraintTimeline* skIkConstraintTimeline_create(int frameCount);
void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time,
                                     float mix, int bendDirection);

struct skAnimation {
  std::string name;
  float duration = 0;
  std::vector<skTimeline*> timelines;  // owned
};

skAnimation* skAnimation_create(const char* name);
void skAnimation_dispose(skAnimation* self);

// Both readers' rules, kept in one place so the text and binary forms cannot drift apart.

// A draw order from (slot index, offset) pairs over slotCount slots. False when the slot indexes
// do not rise within the table, an offset leaves it, or two slots land on one place.
bool skDrawOrder_fromOffsets(int slotCount, const std::vector<std::pair<int, int>>& offsets,
                             std::vector<int>& drawOrder);
// Deform values per frame of a mesh (its vertex-value count) or skinned mesh (two per influence);
// -1 for any other attachment.
int skFFD_vertexCount(const skAttachment* attachment);
// One deform frame: `count` values placed at `start` (each times scale), on top of the mesh's
// setup vertices for a plain mesh. False when they do not fit in the attachment's values.
bool skFFD_buildFrame(const skAttachment* attachment, long long start, const float* values,
                      long long count, float scale, std::vector<float>& frame);
