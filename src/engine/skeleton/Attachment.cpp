// Attachment records: creation, release, region offsets and UV mapping.
#include "engine/skeleton/Attachment.h"

#include <cmath>

// Creates attachments with a release function stored in the base record, and computes their
// geometry: texture coordinates, region corners and the bone and weight lists of skinned meshes.
// Creation sets only name, type and release function. Size, placement and texture data must be
// filled in before the update functions run, and those must run again after a change, since their
// results are stored.
void _skAttachment_init(skAttachment* self, const char* name, skAttachmentType type,
                        skAttachmentDisposeFn dispose) {
  self->name = name ? name : "";
  self->type = type;
  self->dispose = dispose;
}

void skAttachment_dispose(skAttachment* self) {
  if (self) self->dispose(self);
}

// Maps coordinates relative to the region onto the page. The count is in floats, not pairs, and an
// odd last value is ignored. In a rotated region the axes swap: (0, 0) lands on (u, v2) and (1, 0)
// on (u, v).
void skRegionPlacement_computeUVs(const skRegionPlacement* region, const float* regionUVs,
                                  int count, float* uvs) {
  const float u = region->regionU, v = region->regionV;
  const float width = region->regionU2 - u, height = region->regionV2 - v;
  for (int i = 0; i + 1 < count; i += 2) {
    const float x = regionUVs[i], y = regionUVs[i + 1];
    if (region->regionRotate) {
      uvs[i] = u + width * y;
      uvs[i + 1] = v + height - height * x;
    } else {
      uvs[i] = u + width * x;
      uvs[i + 1] = v + height * y;
    }
  }
}

namespace {

// T must be the type that createAs allocated, since the cast is unchecked.
template <typename T>
void disposeAs(skAttachment* self) {
  delete static_cast<T*>(self);
}

template <typename T>
T* createAs(const char* name, skAttachmentType type) {
  T* self = new T();
  _skAttachment_init(self, name, type, disposeAs<T>);
  return self;
}

}  // namespace

skRegionAttachment* skRegionAttachment_create(const char* name) {
  return createAs<skRegionAttachment>(name, SK_ATTACHMENT_REGION);
}

void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2,
                               int rotate) {
  // Corner order: bottom left, top left, top right, bottom right.
  if (rotate) {
    // Each corner takes the coordinates that the corner before it has in the unrotated list, a
    // quarter turn.
    const float r[8] = {u2, v2, u, v2, u, v, u2, v};
    for (int i = 0; i < 8; ++i) self->uvs[i] = r[i];
  } else {
    const float r[8] = {u, v2, u, v, u2, v, u2, v2};
    for (int i = 0; i < 8; ++i) self->uvs[i] = r[i];
  }
}

// Computes the four corners by scaling, then rotating about the origin, then moving by x and y.
// With width 100, original width 50, scale 1, region offset 5 and region width 40, the factor is
// 2, the left edge is -50 + 10 = -40 and the right edge -40 + 80 = 40.
void skRegionAttachment_updateOffset(skRegionAttachment* self) {
  // A region without recorded original size is taken at its own size.
  const float origW = self->regionOriginalWidth > 0 ? self->regionOriginalWidth : self->width;
  const float origH = self->regionOriginalHeight > 0 ? self->regionOriginalHeight : self->height;
  const float regionScaleX = origW != 0 ? self->width / origW * self->scaleX : self->scaleX;
  const float regionScaleY = origH != 0 ? self->height / origH * self->scaleY : self->scaleY;
  const float localX = -self->width / 2 * self->scaleX + self->regionOffsetX * regionScaleX;
  const float localY = -self->height / 2 * self->scaleY + self->regionOffsetY * regionScaleY;
  const float localX2 = localX + self->regionWidth * regionScaleX;
  const float localY2 = localY + self->regionHeight * regionScaleY;
  const float radians = self->rotation * static_cast<float>(M_PI) / 180.0f;
  const float c = std::cos(radians), s = std::sin(radians);
  // Same corner order as in skRegionAttachment_setUVs; the two must change together or the image
  // is drawn twisted.
  const float corners[4][2] = {
      {localX, localY}, {localX, localY2}, {localX2, localY2}, {localX2, localY}};
  for (int i = 0; i < 4; ++i) {
    const float px = corners[i][0], py = corners[i][1];
    self->offset[2 * i] = px * c - py * s + self->x;
    self->offset[2 * i + 1] = px * s + py * c + self->y;
  }
}

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name) {
  return createAs<skBoundingBoxAttachment>(name, SK_ATTACHMENT_BOUNDING_BOX);
}

skSkinnedMeshAttachment* skSkinnedMeshAttachment_create(const char* name) {
  return createAs<skSkinnedMeshAttachment>(name, SK_ATTACHMENT_SKINNED_MESH);
}

void skSkinnedMeshAttachment_updateUVs(skSkinnedMeshAttachment* self) {
  // Sized first, because the mapping writes through a bare pointer.
  self->uvs.assign(self->regionUVs.size(), 0.0f);
  skRegionPlacement_computeUVs(self, self->regionUVs.data(),
                               static_cast<int>(self->regionUVs.size()), self->uvs.data());
}

// Reads, for each vertex, a bone count followed by four values per bone: index, two scaled numbers
// and an unscaled weight. The input 2, 0, 1, 2, 0.5, 3, 4, 5, 0.5 with scale 1 gives bones 2, 0, 3
// and six weight entries.
bool skSkinnedMeshAttachment_setVertices(skSkinnedMeshAttachment* self, const float* values,
                                         int count, float scale, int boneCount) {
  std::vector<int> bones;
  std::vector<float> weights;
  bones.reserve(count / 4 + 1);
  weights.reserve(count / 4 * 3 + 3);
  int i = 0;
  while (i < count) {
    // Range-check before truncating: converting an out-of-range float to int is undefined.
    const float nf = values[i++];
    // Values remaining after the count itself. With 8 left at most two bones fit, so 2.9 passes as
    // 2 and 3 is refused.
    const int left = count - i;
    // Counts and indexes truncate toward zero, so anything above -1 counts as 0.
    if (!(nf > -1 && nf < static_cast<float>(left / 4 + 1))) return false;
    const int n = static_cast<int>(nf);
    // The float limit above can round up for very large inputs; this integer test is exact.
    if (4 * n > left) return false;
    bones.push_back(n);
    for (int k = 0; k < n; ++k, i += 4) {
      const float bf = values[i];
      // Written as a negated range so that NaN, which fails both comparisons, is refused too.
      if (!(bf > -1 && bf < static_cast<float>(boneCount))) return false;
      bones.push_back(static_cast<int>(bf));
      weights.push_back(values[i + 1] * scale);
      weights.push_back(values[i + 2] * scale);
      weights.push_back(values[i + 3]);
    }
  }
  // Stored only once everything has parsed, so a refused input leaves the attachment as it was.
  self->bones = std::move(bones);
  self->weights = std::move(weights);
  return true;
}
