// Attachment records of the skeletal-animation runtime: the shared base, regions, bounding boxes
// and skinned meshes (plain meshes live in MeshAttachment.h).
#pragma once

#include <string>
#include <vector>

enum skAttachmentType {
  SK_ATTACHMENT_REGION = 0,
  SK_ATTACHMENT_BOUNDING_BOX = 1,
  SK_ATTACHMENT_MESH = 2,
  SK_ATTACHMENT_SKINNED_MESH = 3,
};

struct skAttachment;
using skAttachmentDisposeFn = void (*)(skAttachment*);

// Every attachment starts with this base; `dispose` is the concrete type's release function.
struct skAttachment {
  std::string name;
  skAttachmentType type = SK_ATTACHMENT_REGION;
  skAttachmentDisposeFn dispose = nullptr;
};

void _skAttachment_init(skAttachment* self, const char* name, skAttachmentType type,
                        skAttachmentDisposeFn dispose);
// Null is allowed.
void skAttachment_dispose(skAttachment* self);

// Where an attachment's atlas region sits; the atlas attachment loader fills it.
struct skRegionPlacement {
  void* rendererObject = nullptr;
  float regionOffsetX = 0, regionOffsetY = 0;
  float regionWidth = 0, regionHeight = 0;
  float regionOriginalWidth = 0, regionOriginalHeight = 0;
  float regionU = 0, regionV = 0, regionU2 = 0, regionV2 = 0;
  int regionRotate = 0;
};

// Texture coordinates for region-relative UV pairs: `count` values of `regionUVs` (rounded down to
// whole pairs) are mapped into `uvs`, which must have room for them.
void skRegionPlacement_computeUVs(const skRegionPlacement* region, const float* regionUVs,
                                  int count, float* uvs);

struct skRegionAttachment : skAttachment, skRegionPlacement {
  std::string path;
  float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, width = 0, height = 0;
  float r = 1, g = 1, b = 1, a = 1;
  float offset[8] = {};
  float uvs[8] = {};
};

skRegionAttachment* skRegionAttachment_create(const char* name);
void skRegionAttachment_setUVs(skRegionAttachment* self, float u, float v, float u2, float v2,
                               int rotate);
// Recomputes the four corner offsets from position, scale, rotation, size and the region.
void skRegionAttachment_updateOffset(skRegionAttachment* self);

struct skBoundingBoxAttachment : skAttachment {
  std::vector<float> vertices;
};

skBoundingBoxAttachment* skBoundingBoxAttachment_create(const char* name);

struct skSkinnedMeshAttachment : skAttachment, skRegionPlacement {
  std::string path;
  // Per vertex: its bone count, then that many bone indexes.
  std::vector<int> bones;
  // Per influence: x, y, weight.
  std::vector<float> weights;
  std::vector<int> triangles;
  std::vector<float> regionUVs;
  std::vector<float> uvs;
  int hullLength = 0;
  float r = 1, g = 1, b = 1, a = 1;
  std::vector<int> edges;
  float width = 0, height = 0;
};

skSkinnedMeshAttachment* skSkinnedMeshAttachment_create(const char* name);
void skSkinnedMeshAttachment_updateUVs(skSkinnedMeshAttachment* self);
// Builds bones and weights from the file form (per vertex: bone count, then per influence bone
// index, x, y, weight), scaling x and y. Fails (returns false, leaves the mesh unchanged) when the
// list does not split into whole vertices or names a bone index outside [0, boneCount).
bool skSkinnedMeshAttachment_setVertices(skSkinnedMeshAttachment* self, const float* values,
                                         int count, float scale, int boneCount);
