// The mesh attachment record, its UV rule and its world vertices.
#include "engine/skeleton/MeshAttachment.h"

#include <algorithm>

#include "engine/skeleton/Skeleton.h"

// Creates and releases mesh attachments, maps their region UVs to texture coordinates and
// transforms their vertices by a slot's bone.
skMeshAttachment* skMeshAttachment_create(const char* name) {
  skMeshAttachment* self = new skMeshAttachment();
  _skAttachment_init(self, name, SK_ATTACHMENT_MESH, _skMeshAttachment_dispose);
  return self;
}

// The base has no virtual destructor, so the cast is needed to destroy the strings and vectors of
// the full type.
void _skMeshAttachment_dispose(skAttachment* self) {
  delete static_cast<skMeshAttachment*>(self);
}

void skMeshAttachment_updateUVs(skMeshAttachment* self) {
  const int verticesCount = static_cast<int>(self->vertices.size());
  // Sized to match vertices; values past the mapped count stay 0.
  self->uvs.assign(self->vertices.size(), 0.0f);
  // The UV count is trusted only as far as the region UVs and the room for UVs reach.
  const int count =
      std::min({self->uvCount, verticesCount, static_cast<int>(self->regionUVs.size())});
  skRegionPlacement_computeUVs(self, self->regionUVs.data(), count, self->uvs.data());
}

void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot,
                                           float* worldVertices) {
  const skBone* bone = slot->bone;
  const float x = bone->skeleton->x + bone->worldX, y = bone->skeleton->y + bone->worldY;
  // Deformed values are used only when their count matches the mesh's, so a slot with none, or
  // with values for another size, falls back to the mesh's own vertices.
  const std::vector<float>& src = slot->attachmentVertices.size() == self->vertices.size()
                                      ? slot->attachmentVertices
                                      : self->vertices;
  for (size_t i = 0; i + 1 < src.size(); i += 2) {
    const float vx = src[i], vy = src[i + 1];
    worldVertices[i] = vx * bone->a + vy * bone->b + x;
    worldVertices[i + 1] = vx * bone->c + vy * bone->d + y;
  }
}
