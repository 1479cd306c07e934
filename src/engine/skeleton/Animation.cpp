// Timelines, animations, and the draw-order and deform rules the skeleton readers share.
#include "engine/skeleton/Animation.h"

#include <type_traits>

#include "engine/skeleton/MeshAttachment.h"
#include "engine/skeleton/SkeletonData.h"

namespace {

// Creates, fills and releases keyframe timelines, and computes draw orders and deform frames for
// the skeleton readers. A create call fixes the frame count and sizes the arrays; the setters then
// write to existing frames by index. The frame count is not stored but derived from the array size
// and the stride. Each timeline carries a release function that knows its concrete type, and an
// animation releases its timelines through it.
template <typename T>
void disposeAs(skTimeline* self) {
  delete static_cast<T*>(self);
}

// The stride must be at least 1, since the frame count is found by dividing by it. A negative
// frame count gives an empty timeline. Three color frames with stride 5 take 15 floats, plus 10
// curve floats for the two gaps between them.
template <typename T>
T* createAs(skTimelineType type, int frameCount, int stride) {
  T* self = new T();
  self->type = type;
  self->dispose = disposeAs<T>;
  self->frameStride = stride;
  self->frames.assign(static_cast<size_t>(frameCount > 0 ? frameCount : 0) * stride, 0.0f);
  // Only curve timelines have a curves member, hence the compile-time test. The zero fill makes
  // each gap linear until a curve setter changes it, and a single frame has no gap at all.
  if constexpr (std::is_base_of_v<skCurveTimeline, T>) {
    if (frameCount > 1) self->curves.assign(static_cast<size_t>(frameCount - 1) * 5, 0.0f);
  }
  return self;
}

// Frame setters ignore indexes outside the timeline rather than write past it.
bool inRange(const skTimeline* self, int frameIndex) {
  return frameIndex >= 0 && frameIndex < skTimeline_getFrameCount(self);
}

// Gives null when no gap starts at the frame, which includes the last frame. With three frames
// there are 10 floats: index 1 ends exactly at 10, while index 2 would need 15.
float* curveAt(skCurveTimeline* self, int frameIndex) {
  if (frameIndex < 0 || static_cast<size_t>(frameIndex) * 5 + 5 > self->curves.size()) {
    return nullptr;
  }
  return &self->curves[static_cast<size_t>(frameIndex) * 5];
}

// The list must hold no more values than the stride, or it would run into the next frame or past
// the end.
void setValues(skTimeline* self, int frameIndex, std::initializer_list<float> values) {
  if (!inRange(self, frameIndex)) return;
  float* f = &self->frames[static_cast<size_t>(frameIndex) * self->frameStride];
  for (float v : values) *f++ = v;
}

}  // namespace

void skTimeline_dispose(skTimeline* self) {
  if (self) self->dispose(self);
}

int skTimeline_getFrameCount(const skTimeline* self) {
  return static_cast<int>(self->frames.size() / self->frameStride);
}

// The fallback of 0 looks the same as a real frame at time 0, so callers that care must check the
// index themselves.
float skTimeline_getFrameTime(const skTimeline* self, int frameIndex) {
  if (!inRange(self, frameIndex)) return 0;
  return self->frames[static_cast<size_t>(frameIndex) * self->frameStride];
}

// Changes the type slot only; control points from an earlier setCurve stay in the array.
void skCurveTimeline_setLinear(skCurveTimeline* self, int frameIndex) {
  if (float* c = curveAt(self, frameIndex)) c[0] = SK_CURVE_LINEAR;
}

void skCurveTimeline_setStepped(skCurveTimeline* self, int frameIndex) {
  if (float* c = curveAt(self, frameIndex)) c[0] = SK_CURVE_STEPPED;
}

void skCurveTimeline_setCurve(skCurveTimeline* self, int frameIndex, float cx1, float cy1,
                              float cx2, float cy2) {
  if (float* c = curveAt(self, frameIndex)) {
    c[0] = SK_CURVE_BEZIER;
    c[1] = cx1;
    c[2] = cy1;
    c[3] = cx2;
    c[4] = cy2;
  }
}

skCurveType skCurveTimeline_getCurveType(const skCurveTimeline* self, int frameIndex) {
  // The cast away from const only lets curveAt be shared; nothing is written through the pointer.
  // A missing curve, such as the one after the last frame, reads as linear.
  const float* c = curveAt(const_cast<skCurveTimeline*>(self), frameIndex);
  return c ? static_cast<skCurveType>(static_cast<int>(c[0])) : SK_CURVE_LINEAR;
}

skRotateTimeline* skRotateTimeline_create(int frameCount) {
  return createAs<skBaseTimeline>(SK_TIMELINE_ROTATE, frameCount, 2);
}

void skRotateTimeline_setFrame(skRotateTimeline* self, int frameIndex, float time, float angle) {
  setValues(self, frameIndex, {time, angle});
}

skTranslateTimeline* skTranslateTimeline_create(int frameCount) {
  return createAs<skBaseTimeline>(SK_TIMELINE_TRANSLATE, frameCount, 3);
}

skScaleTimeline* skScaleTimeline_create(int frameCount) {
  return createAs<skBaseTimeline>(SK_TIMELINE_SCALE, frameCount, 3);
}

void skTranslateTimeline_setFrame(skTranslateTimeline* self, int frameIndex, float time, float x,
                                  float y) {
  setValues(self, frameIndex, {time, x, y});
}

skColorTimeline* skColorTimeline_create(int frameCount) {
  return createAs<skColorTimeline>(SK_TIMELINE_COLOR, frameCount, 5);
}

void skColorTimeline_setFrame(skColorTimeline* self, int frameIndex, float time, float r, float g,
                              float b, float a) {
  setValues(self, frameIndex, {time, r, g, b, a});
}

skAttachmentTimeline* skAttachmentTimeline_create(int frameCount) {
  auto* self = createAs<skAttachmentTimeline>(SK_TIMELINE_ATTACHMENT, frameCount, 1);
  // With stride 1 there is one time per frame, so names and times share the same index.
  self->attachmentNames.resize(self->frames.size());
  return self;
}

void skAttachmentTimeline_setFrame(skAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName) {
  if (!inRange(self, frameIndex)) return;
  self->frames[frameIndex] = time;
  self->attachmentNames[frameIndex] = attachmentName ? attachmentName : "";
}

// Frames never set hold null, so skEvent_dispose has to accept null here and in the setter.
static void disposeEventTimeline(skTimeline* t) {
  auto* self = static_cast<skEventTimeline*>(t);
  for (skEvent* e : self->events) skEvent_dispose(e);
  delete self;
}

skEventTimeline* skEventTimeline_create(int frameCount) {
  auto* self = createAs<skEventTimeline>(SK_TIMELINE_EVENT, frameCount, 1);
  // Replaces the release function set by createAs, which would delete the timeline but leave its
  // events allocated.
  self->dispose = disposeEventTimeline;
  self->events.assign(self->frames.size(), nullptr);
  return self;
}

void skEventTimeline_setFrame(skEventTimeline* self, int frameIndex, float time, skEvent* event) {
  if (!inRange(self, frameIndex)) {
    // Ownership passes to this call even when the index is rejected, so the caller must not use or
    // release the event afterwards.
    skEvent_dispose(event);
    return;
  }
  self->frames[frameIndex] = time;
  // A frame set twice releases its earlier event before taking the new one.
  skEvent_dispose(self->events[frameIndex]);
  self->events[frameIndex] = event;
}

skDrawOrderTimeline* skDrawOrderTimeline_create(int frameCount, int slotsCount) {
  auto* self = createAs<skDrawOrderTimeline>(SK_TIMELINE_DRAWORDER, frameCount, 1);
  self->slotsCount = slotsCount;
  self->drawOrders.resize(self->frames.size());
  return self;
}

void skDrawOrderTimeline_setFrame(skDrawOrderTimeline* self, int frameIndex, float time,
                                  const int* drawOrder) {
  if (!inRange(self, frameIndex)) return;
  self->frames[frameIndex] = time;
  // A null order is stored as an empty list; otherwise the array must hold at least slotsCount
  // entries.
  if (drawOrder) {
    self->drawOrders[frameIndex].assign(drawOrder, drawOrder + self->slotsCount);
  } else {
    self->drawOrders[frameIndex].clear();
  }
}

skFFDTimeline* skFFDTimeline_create(int frameCount, int frameVerticesCount) {
  auto* self = createAs<skFFDTimeline>(SK_TIMELINE_FFD, frameCount, 1);
  self->frameVerticesCount = frameVerticesCount;
  self->frameVertices.resize(self->frames.size());
  return self;
}

void skFFDTimeline_setFrame(skFFDTimeline* self, int frameIndex, float time,
                            const float* vertices) {
  if (!inRange(self, frameIndex)) return;
  self->frames[frameIndex] = time;
  // Unlike the draw-order setter, this has no null case: the pointer must lead to
  // frameVerticesCount readable values.
  self->frameVertices[frameIndex].assign(vertices, vertices + self->frameVerticesCount);
}

skIkConstraintTimeline* skIkConstraintTimeline_create(int frameCount) {
  return createAs<skIkConstraintTimeline>(SK_TIMELINE_IKCONSTRAINT, frameCount, 3);
}

void skIkConstraintTimeline_setFrame(skIkConstraintTimeline* self, int frameIndex, float time,
                                     float mix, int bendDirection) {
  setValues(self, frameIndex, {time, mix, static_cast<float>(bendDirection)});
}

skAnimation* skAnimation_create(const char* name) {
  skAnimation* self = new skAnimation();
  self->name = name ? name : "";
  return self;
}

void skAnimation_dispose(skAnimation* self) {
  if (!self) return;
  for (skTimeline* t : self->timelines) skTimeline_dispose(t);
  delete self;
}

// Places the listed slots first, then fills the free places with the others in their old order.
// With 4 slots and the pair (0, 2), slot 0 goes to place 2 and slots 1, 2, 3 fill the rest, giving
// 1, 2, 0, 3. After a false return the output may be partly filled and still hold -1.
bool skDrawOrder_fromOffsets(int slotCount, const std::vector<std::pair<int, int>>& offsets,
                             std::vector<int>& drawOrder) {
  // Also keeps the unsigned subtraction in the reserve below from wrapping around.
  if (slotCount < 0 || offsets.size() > static_cast<size_t>(slotCount)) return false;
  drawOrder.assign(slotCount, -1);
  std::vector<int> unchanged;
  unchanged.reserve(slotCount - offsets.size());
  int o = 0;
  for (const auto& [slotIndex, offset] : offsets) {
    // An index below o is a repeat or out of order. Letting it through would break the loop below,
    // which counts o upward until it equals the index.
    if (slotIndex < o || slotIndex >= slotCount) return false;
    while (o != slotIndex) unchanged.push_back(o++);
    // Widened so that a huge offset cannot overflow int before the range test.
    const long long to = static_cast<long long>(o) + offset;
    if (to < 0 || to >= slotCount || drawOrder[to] != -1) return false;
    drawOrder[to] = o++;
  }
  while (o < slotCount) unchanged.push_back(o++);
  // Runs backward because values are taken from the end of the list. Each pair uses up one slot
  // and one place, so the free places and the remaining slots are equal in number and the list
  // cannot run empty early.
  for (int i = slotCount - 1; i >= 0; --i) {
    if (drawOrder[i] == -1) {
      drawOrder[i] = unchanged.back();
      unchanged.pop_back();
    }
  }
  return true;
}

int skFFD_vertexCount(const skAttachment* attachment) {
  if (!attachment) return -1;
  if (attachment->type == SK_ATTACHMENT_MESH) {
    return static_cast<int>(static_cast<const skMeshAttachment*>(attachment)->vertices.size());
  }
  if (attachment->type == SK_ATTACHMENT_SKINNED_MESH) {
    auto* skinned = static_cast<const skSkinnedMeshAttachment*>(attachment);
    // Weights hold three floats per influence, of which two can be deformed: 4 influences give 12
    // floats and so 8 deform values.
    return static_cast<int>(skinned->weights.size() / 3 * 2);
  }
  return -1;
}

bool skFFD_buildFrame(const skAttachment* attachment, long long start, const float* values,
                      long long count, float scale, std::vector<float>& frame) {
  const int n = skFFD_vertexCount(attachment);
  // Has to come before the type is read, because a null attachment also yields -1.
  if (n < 0 || start < 0 || count < 0 || start + count > n) return false;
  const bool mesh = attachment->type == SK_ATTACHMENT_MESH;
  const auto* setup = mesh ? &static_cast<const skMeshAttachment*>(attachment)->vertices : nullptr;
  // Without values the frame is the undeformed state: the setup vertices for a mesh, zeros for a
  // skinned mesh. The values pointer is not read.
  if (count == 0) {
    if (mesh) {
      frame = *setup;
    } else {
      frame.assign(n, 0.0f);
    }
    return true;
  }
  // Values outside the given range stay zero. For 6 mesh values, start 2, values 1 and 2 and scale
  // 0.5, the setup vertices get 0, 0, 0.5, 1, 0, 0 added; the setup itself is not scaled here.
  frame.assign(n, 0.0f);
  for (long long i = 0; i < count; ++i) frame[start + i] = values[i] * scale;
  if (mesh) {
    for (int i = 0; i < n; ++i) frame[i] += (*setup)[i];
  }
  return true;
}
