// The text skeleton reader: a JSON form of the skeleton model, built into the same data as the
// binary reader builds, so the two forms can stand in for each other.
//
// Form (absent keys take the model's defaults; names refer to earlier entries):
//   "skeleton": {"hash", "version", "width", "height", "images"}
//   "bones": [{"name", "parent", "x", "y", "scaleX", "scaleY", "rotation", "length", "flipX",
//              "flipY", "inheritScale", "inheritRotation", "color"}]
//   "ik": [{"name", "bones": [names], "target", "mix", "bendPositive"}]
//   "slots": [{"name", "bone", "color": "rrggbbaa", "attachment", "additive"}]
//   "skins": {skin: {slot: {placeholder: {"name", "type", "path", ...}}}}, "default" first;
//     type "region": "x", "y", "scaleX", "scaleY", "rotation", "width", "height", "color";
//     "boundingbox": "vertices"; "mesh": "uvs", "triangles", "vertices", "color", "hull",
//     "edges", "width", "height"; "skinnedmesh": as mesh, "vertices" in the weighted form
//     (per vertex: bone count, then bone index, x, y, weight per influence)
//   "events": {name: {"int", "float", "string"}}
//   "animations": {name: {
//     "slots": {slot: {"attachment": [{"time", "name"}], "color": [{"time", "color", "curve"}]}},
//     "bones": {bone: {"scale"|"translate": [{"time", "x", "y", "curve"}],
//                      "rotate": [{"time", "angle", "curve"}]}},
//     "ik": {constraint: [{"time", "mix", "bendPositive", "curve"}]},
//     "ffd": {skin: {slot: {attachment: [{"time", "offset", "vertices", "curve"}]}}},
//     "drawOrder": [{"time", "offsets": [{"slot", "offset"}]}],
//     "events": [{"time", "name", "int", "float", "string"}]}}
//   "curve": "stepped" or [cx1, cy1, cx2, cy2]; absent is linear.
#pragma once

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/SkeletonData.h"

struct skSkeletonJson {
  float scale = 1;
  skAttachmentLoader* attachmentLoader = nullptr;
  int ownsLoader = 0;
};

skSkeletonJson* skSkeletonJson_create(const skAtlas* atlas);
skSkeletonJson* skSkeletonJson_createWithLoader(skAttachmentLoader* attachmentLoader);
void skSkeletonJson_dispose(skSkeletonJson* self);
// New data owned by the caller, or null after one log line.
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json,
                                                size_t length);
skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path);
