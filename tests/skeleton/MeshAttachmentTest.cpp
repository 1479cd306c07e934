// The mesh attachment: its UV rule over the UV count, a fresh record and world vertices.
#include "engine/skeleton/MeshAttachment.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Skeleton.h"

namespace {

// Checks how a mesh maps region UVs to texture coordinates and how it turns vertices into world
// positions. Meshes live in a MeshPtr, whose deleter hands them to skAttachment_dispose, so an
// early return from a failed assertion still releases them. The mapping tests start from one
// shared atlas rectangle; the world test sets the bone by hand so that its results can be worked
// out on paper.
struct MeshDeleter {
  void operator()(skMeshAttachment* m) const { skAttachment_dispose(m); }
};
using MeshPtr = std::unique_ptr<skMeshAttachment, MeshDeleter>;

MeshPtr regionMesh(bool rotated) {
  MeshPtr m(skMeshAttachment_create("m"));
  m->regionU = 0.5f, m->regionV = 0.25f, m->regionU2 = 0.75f, m->regionV2 = 0.75f;
  m->regionRotate = rotated;
  return m;
}

TEST(MeshAttachmentTest, FreshMesh) {
  MeshPtr m(skMeshAttachment_create("body"));
  EXPECT_EQ(m->name, "body");
  EXPECT_EQ(m->type, SK_ATTACHMENT_MESH);
  EXPECT_EQ(m->dispose, _skMeshAttachment_dispose);
  EXPECT_EQ(m->uvCount, 0);
  EXPECT_EQ(m->r, 1.0f);
  EXPECT_EQ(m->g, 1.0f);
  EXPECT_EQ(m->b, 1.0f);
  EXPECT_EQ(m->a, 1.0f);
  EXPECT_TRUE(m->vertices.empty());
  EXPECT_TRUE(m->uvs.empty());
}

TEST(MeshAttachmentTest, UvRule) {
  struct Case {
    bool rotated;
    // With a rectangle 0.25 wide and 0.5 high, the input (0.4, 0.6) gives 0.5 + 0.4 * 0.25 = 0.6
    // and 0.25 + 0.6 * 0.5 = 0.55. Rotated, the axes swap: 0.5 + 0.6 * 0.25 = 0.65 and 0.75 - 0.4
    // * 0.5 = 0.55.
    float u, v;
  } cases[] = {{false, 0.6f, 0.55f}, {true, 0.65f, 0.55f}};
  for (const auto& c : cases) {
    MeshPtr m = regionMesh(c.rotated);
    m->vertices = {0, 0};
    m->regionUVs = {0.4f, 0.6f};
    m->uvCount = 2;
    skMeshAttachment_updateUVs(m.get());
    ASSERT_EQ(m->uvs.size(), 2u);
    EXPECT_FLOAT_EQ(m->uvs[0], c.u) << c.rotated;
    EXPECT_FLOAT_EQ(m->uvs[1], c.v) << c.rotated;
  }
}

// The UV count bounds the work; it never reaches past the region UVs or the room for UVs.
TEST(MeshAttachmentTest, UvCountBoundsTheMapping) {
  struct Case {
    int uvCount;
    size_t regionUVs, vertices;
    // The smallest of the three sizes, rounded down to whole pairs: a count of 3 maps 2 values,
    // and a negative count maps none.
    size_t mapped;  // values that get a texture coordinate
  } cases[] = {
      {0, 4, 4, 0}, {2, 4, 4, 2}, {4, 4, 4, 4},  {8, 4, 4, 4},
      {8, 8, 4, 4}, {3, 4, 4, 2}, {-2, 4, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.uvCount);
    MeshPtr m = regionMesh(false);
    m->regionUVs.assign(c.regionUVs, 1.0f);
    m->vertices.assign(c.vertices, 0.0f);
    m->uvCount = c.uvCount;
    skMeshAttachment_updateUVs(m.get());
    ASSERT_EQ(m->uvs.size(), c.vertices);
    for (size_t i = 0; i < m->uvs.size(); ++i) {
      // A mapped 1.0 lands on 0.75 on either axis, so zero marks a value that was left alone.
      EXPECT_EQ(m->uvs[i] != 0.0f, i < c.mapped) << i;
    }
  }
}

TEST(MeshAttachmentTest, WorldVertices) {
  skSkeletonData* data = skSkeletonData_create();
  data->bones.push_back(skBoneData_create("root", nullptr));
  data->slots.push_back(skSlotData_create("s", data->bones[0]));
  skSkeleton* skeleton = skSkeleton_create(data);
  skeleton->x = 1, skeleton->y = 2;
  skBone& bone = skeleton->bones[0];
  // A quarter turn: (1, 0) becomes (0, 1), then the bone's (10, 20) and the skeleton's (1, 2)
  // bring it to (11, 23).
  bone.a = 0, bone.b = -1, bone.c = 1, bone.d = 0, bone.worldX = 10, bone.worldY = 20;
  skSlot* slot = &skeleton->slots[0];

  MeshPtr m(skMeshAttachment_create("m"));
  m->vertices = {1, 0, 0, 2};
  float out[4] = {};
  skMeshAttachment_computeWorldVertices(m.get(), slot, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{11, 23, 9, 22}));

  slot->attachmentVertices = {0, 1, 1, 1};  // deformed, same count: used
  skMeshAttachment_computeWorldVertices(m.get(), slot, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{10, 22, 10, 23}));

  slot->attachmentVertices = {5, 5};  // a different count: the mesh's own vertices
  skMeshAttachment_computeWorldVertices(m.get(), slot, out);
  EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{11, 23, 9, 22}));

  MeshPtr empty(skMeshAttachment_create("e"));
  float untouched[2] = {7, 7};
  skMeshAttachment_computeWorldVertices(empty.get(), slot, untouched);
  EXPECT_EQ(untouched[0], 7);

  skSkeleton_dispose(skeleton);
  skSkeletonData_dispose(data);
}

}  // namespace
