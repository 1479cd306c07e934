// The mesh attachment: region-relative UVs turned into texture coordinates over its UV count, and
// world positions of its vertices.
#pragma once

#include <string>
#include <vector>

#include "engine/skeleton/Attachment.h"

struct skSlot;

struct skMeshAttachment : skAttachment, skRegionPlacement {
  std::string path;
  std::vector<float> vertices;  // two values per vertex
  int hullLength = 0;
  // Number of region-UV values to map; every reader sets it before calling updateUVs.
  int uvCount = 0;
  std::vector<float> regionUVs;
  std::vector<float> uvs;
  std::vector<int> triangles;
  float r = 1, g = 1, b = 1, a = 1;
  std::vector<int> edges;
  float width = 0, height = 0;
};

skMeshAttachment* skMeshAttachment_create(const char* name);
void _skMeshAttachment_dispose(skAttachment* self);
void skMeshAttachment_updateUVs(skMeshAttachment* self);
// Writes vertices.size() values into worldVertices.
void skMeshAttachment_computeWorldVertices(const skMeshAttachment* self, const skSlot* slot,
                                           float* worldVertices);
