// The binary skeleton reader: a hand-assembled file, the format's edge cases, every failure with
// its log line and files cut at every offset.
#include "skeleton/SkeletonBinary.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/MeshAttachment.h"
#include "skeleton/SkelWriter.h"
#include "skeleton/SkeletonDump.h"
#include "skeleton/SkeletonTestUtil.h"

namespace {

using sktest::DataPtr;
using sktest::LogCapture;
using sktest::readBinary;

// Feeds the binary reader bytes from two sources: hex text spelled out by hand, which pins the
// format itself, and descriptions run through the test writer, which make it easy to change one
// field at a time. The usual path is to build a sample, alter it, write it, read it back and
// inspect the loaded data, often beside a second load at another scale. Failure tests put a
// LogCapture in place before reading, since they compare the logged lines as well as the null
// result. Loaded data is held in a DataPtr, so pointers taken from it are good only while that
// lives.
std::string hex(const char* h) {
  std::string out;
  for (const char* p = h; *p;) {
    // Spaces and newlines only separate groups; the two digits of a byte must stand together,
    // because both are taken in one step below.
    if (*p == ' ' || *p == '\n') {
      ++p;
      continue;
    }
    // Base 16 turns "FF" into 255, and the cast keeps its bit pattern where char is signed.
    out.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
    p += 2;
  }
  return out;
}

// Written out byte by byte, independent of the test writer.
const char* kHandFile =
    "02 68  02 76  3F800000 40000000  00"  // hash "h", version "v", 1 x 2, no nonessential
    "01  05 726F6F74 00"                   // one bone "root", no parent
    "40400000 BF800000 3F800000 3F000000 42B40000 41200000  01 00 01 00"
    "00"                              // no IK constraints
    "01  02 73 00 FF0080FF 02 61 01"  // slot "s" on bone 0, colour, attachment "a", additive
    "01  00 01  02 61  00 00 00"      // default skin: slot 0, one region "a", same path
    "40400000 00000000 3F800000 3F800000 00000000 40800000 40000000 FFFFFFFF"
    "00  00"                                   // no further skins, no events
    "01  03 676F"                              // animation "go"
    "00  01 00 01  01 02"                      // bone 0: one rotate timeline of two frames
    "00000000 00000000 01  3FC00000 42340000"  // t 0 angle 0 stepped; t 1.5 angle 45
    "00 00 00 00";                             // no IK or deform, no draw-order or event frames

TEST(SkeletonBinaryTest, ReadsAHandAssembledFile) {
  DataPtr d = readBinary(hex(kHandFile));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->hash, "h");
  EXPECT_EQ(d->version, "v");
  EXPECT_EQ(d->width, 1.0f);
  EXPECT_EQ(d->height, 2.0f);
  ASSERT_EQ(d->bones.size(), 1u);
  const skBoneData* b = d->bones[0];
  EXPECT_EQ(b->name, "root");
  EXPECT_EQ(b->parent, nullptr);
  EXPECT_EQ(b->x, 3.0f);
  // BF800000 is the big-endian float -1; the fields before and after it follow the order x, y,
  // scaleX, scaleY, rotation, length.
  EXPECT_EQ(b->y, -1.0f);
  EXPECT_EQ(b->scaleY, 0.5f);
  EXPECT_EQ(b->rotation, 90.0f);
  EXPECT_EQ(b->length, 10.0f);
  // The four bytes 01 00 01 00 are flipX, flipY, inheritScale and inheritRotation; alternating
  // them exposes a swap of neighbours.
  EXPECT_TRUE(b->flipX);
  EXPECT_FALSE(b->flipY);
  EXPECT_TRUE(b->inheritScale);
  EXPECT_FALSE(b->inheritRotation);
  ASSERT_EQ(d->slots.size(), 1u);
  const skSlotData* s = d->slots[0];
  EXPECT_EQ(s->boneData, b);
  EXPECT_EQ(s->r, 1.0f);
  EXPECT_EQ(s->g, 0.0f);
  // The colour FF0080FF is read as red, green, blue, alpha, one byte each, so blue is 0x80 / 255 =
  // 128 / 255.
  EXPECT_FLOAT_EQ(s->b, 128 / 255.0f);
  EXPECT_EQ(s->attachmentName, "a");
  EXPECT_EQ(s->additiveBlending, 1);
  ASSERT_EQ(d->skins.size(), 1u);
  // The default skin is also an entry in the skin list, so both pointers name one object; it must
  // not be counted or freed twice.
  EXPECT_EQ(d->defaultSkin, d->skins[0]);
  EXPECT_EQ(d->defaultSkin->name, "default");
  auto* region = static_cast<skRegionAttachment*>(skSkin_getAttachment(d->defaultSkin, 0, "a"));
  ASSERT_NE(region, nullptr);
  EXPECT_EQ(region->path, "a");
  EXPECT_EQ(region->x, 3.0f);
  EXPECT_EQ(region->width, 4.0f);
  ASSERT_EQ(d->animations.size(), 1u);
  const skAnimation* a = d->animations[0];
  EXPECT_EQ(a->name, "go");
  // The duration is not stored in the file: it comes from the time of the last rotate frame,
  // 3FC00000 = 1.5.
  EXPECT_EQ(a->duration, 1.5f);
  // The draw-order and event timelines are always there, without frames when their counts are 0.
  ASSERT_EQ(a->timelines.size(), 3u);
  auto* rot = static_cast<skRotateTimeline*>(a->timelines[0]);
  EXPECT_EQ(rot->type, SK_TIMELINE_ROTATE);
  // The curve byte follows the frame it belongs to. The last frame has none, which is why the file
  // goes straight on after the angle 45.
  EXPECT_EQ(skCurveTimeline_getCurveType(rot, 0), SK_CURVE_STEPPED);
  // Time and angle are interleaved, two floats per frame, so frame 1 starts at index 2.
  EXPECT_EQ(rot->frames, (std::vector<float>{0, 0, 1.5f, 45}));
  EXPECT_EQ(a->timelines[1]->type, SK_TIMELINE_DRAWORDER);
  EXPECT_EQ(a->timelines[2]->type, SK_TIMELINE_EVENT);
  EXPECT_EQ(skTimeline_getFrameCount(a->timelines[1]), 0);
  EXPECT_EQ(skTimeline_getFrameCount(a->timelines[2]), 0);

  // The scale reaches positions and lengths only.
  DataPtr scaled = readBinary(hex(kHandFile), 2);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->bones[0]->x, 6.0f);
  EXPECT_EQ(scaled->bones[0]->length, 20.0f);
  EXPECT_EQ(scaled->bones[0]->scaleY, 0.5f);
  // The skeleton's own width is left out of the scaling, unlike the width of the region below,
  // which goes from 4 to 8.
  EXPECT_EQ(scaled->width, 1.0f);
  auto* r2 = static_cast<skRegionAttachment*>(skSkin_getAttachment(scaled->defaultSkin, 0, "a"));
  EXPECT_EQ(r2->x, 6.0f);
  EXPECT_EQ(r2->width, 8.0f);
}

TEST(SkeletonBinaryTest, NonessentialDataIsSkippedButMeshExtrasAreKept) {
  skelw::Skeleton s = skelw::makeSample(6, 2, 1, false);
  skelw::Skeleton n = s;
  n.nonessential = true;
  // Both files come from the same description, with only the nonessential flag differing, so any
  // difference in size is due to the extra fields.
  const std::string plainBytes = skelw::writeBinary(s), fullBytes = skelw::writeBinary(n);
  // Images path, a colour per bone, edges, width and height per mesh.
  EXPECT_EQ(fullBytes.size() - plainBytes.size(), 1 + n.images.size() + 6 * 4 + 2 * (1 + 8 + 8));
  DataPtr plain = readBinary(plainBytes), full = readBinary(fullBytes);
  ASSERT_TRUE(plain && full);
  auto* pm = static_cast<skMeshAttachment*>(skSkin_getAttachment(plain->defaultSkin, 0, "att0"));
  auto* fm = static_cast<skMeshAttachment*>(skSkin_getAttachment(full->defaultSkin, 0, "att0"));
  ASSERT_TRUE(pm && fm);
  EXPECT_TRUE(pm->edges.empty());
  EXPECT_EQ(pm->width, 0.0f);
  // The edges and sizes are stored on the mesh, while the images path and bone colours have to be
  // stepped over exactly, or every later field would shift.
  EXPECT_EQ(fm->edges, (std::vector<int>{0, 2, 2, 4, 4, 6, 6, 0}));
  EXPECT_EQ(fm->width, 64.0f);
  EXPECT_EQ(fm->height, 48.0f);
  // Everything else reads the same.
  fm->edges.clear();
  // The extras are emptied by hand on both the mesh and the skinned mesh, so the dumps compare
  // what the two files have in common.
  fm->width = fm->height = 0;
  auto* fs =
      static_cast<skSkinnedMeshAttachment*>(skSkin_getAttachment(full->defaultSkin, 1, "att1"));
  fs->edges.clear();
  fs->width = fs->height = 0;
  EXPECT_EQ(dumpSkeletonData(plain.get()), dumpSkeletonData(full.get()));
}

TEST(SkeletonBinaryTest, SetupValues) {
  skelw::Skeleton s = skelw::makeSample(5, 0, 0, false);
  // Bend bytes 0, 1 and 255 cover the choice of direction: 0 gives -1 and the other two give 1, so
  // 255 must not pass through as a signed -1.
  s.ik = {{"a", {1}, 0, 0.5f, 0}, {"b", {1}, 0, 1, 1}, {"c", {2, 3}, 4, 1, 255}};
  DataPtr d = readBinary(skelw::writeBinary(s));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->bones[0]->parent, nullptr);
  EXPECT_EQ(d->bones[1]->parent, d->bones[0]);  // parent varint 1: the first bone
  EXPECT_EQ(d->bones[4]->parent, d->bones[1]);
  EXPECT_EQ(d->ikConstraints[0]->bendDirection, -1);
  EXPECT_EQ(d->ikConstraints[1]->bendDirection, 1);
  EXPECT_EQ(d->ikConstraints[2]->bendDirection, 1);
  EXPECT_EQ(d->ikConstraints[0]->mix, 0.5f);
  // Two constrained bones keep the order of the file, and the target is resolved to a bone pointer
  // as well.
  EXPECT_EQ(d->ikConstraints[2]->bones, (std::vector<skBoneData*>{d->bones[2], d->bones[3]}));
  EXPECT_EQ(d->ikConstraints[2]->target, d->bones[4]);
  EXPECT_EQ(d->slots[3]->attachmentName, "");  // empty text: no setup attachment
  EXPECT_EQ(d->slots[2]->attachmentName, "att2");
  EXPECT_EQ(d->events.size(), 2u);
  // A negative default shows that the integer keeps its sign on the way through the file.
  EXPECT_EQ(d->events[1]->intValue, -7);
  EXPECT_EQ(d->events[0]->stringValue, "left");
}

TEST(SkeletonBinaryTest, ScaleRule) {
  skelw::Skeleton s = skelw::makeSample(6, 2, 1, true);
  // Two plain values of opposite sign make a second scaling easy to spot: at scale 2 they must
  // become 10 and -10, not 20 and -20.
  s.defaultSkin.slots[5].attachments[0].vertices = {5, -5};  // the bounding box
  const std::string bytes = skelw::writeBinary(s);
  DataPtr one = readBinary(bytes, 1), two = readBinary(bytes, 2);
  ASSERT_TRUE(one && two);
  auto region = [](const DataPtr& d) {
    return static_cast<skRegionAttachment*>(skSkin_getAttachment(d->defaultSkin, 2, "att2"));
  };
  EXPECT_EQ(region(one)->x, 5.0f);
  EXPECT_EQ(region(two)->x, 10.0f);
  EXPECT_EQ(region(two)->width, 2 * region(one)->width);
  // Rotation and scale factors are not lengths, so they are equal in both loads.
  EXPECT_EQ(region(two)->rotation, region(one)->rotation);
  EXPECT_EQ(region(two)->scaleX, region(one)->scaleX);
  auto* box =
      static_cast<skBoundingBoxAttachment*>(skSkin_getAttachment(two->defaultSkin, 5, "att5"));
  EXPECT_EQ(box->vertices, (std::vector<float>{10, -10}));  // scaled once
  auto* mesh1 = static_cast<skMeshAttachment*>(skSkin_getAttachment(one->defaultSkin, 0, "att0"));
  auto* mesh2 = static_cast<skMeshAttachment*>(skSkin_getAttachment(two->defaultSkin, 0, "att0"));
  EXPECT_EQ(mesh2->vertices[2], 2 * mesh1->vertices[2]);
  // The region UVs are fractions of the atlas region and stay as they are, while the vertices they
  // belong to double.
  EXPECT_EQ(mesh2->regionUVs, mesh1->regionUVs);
  EXPECT_EQ(mesh2->width, 128.0f);
  auto* sk1 =
      static_cast<skSkinnedMeshAttachment*>(skSkin_getAttachment(one->defaultSkin, 1, "att1"));
  auto* sk2 =
      static_cast<skSkinnedMeshAttachment*>(skSkin_getAttachment(two->defaultSkin, 1, "att1"));
  ASSERT_EQ(sk1->weights.size(), sk2->weights.size());
  for (size_t i = 0; i < sk1->weights.size(); ++i) {
    // Weights are stored in threes: x, y, weight. Index 2, 5, 8 and so on are the weights, which
    // must not grow with the skeleton.
    const float factor = i % 3 == 2 ? 1 : 2;  // x and y scale, weights do not
    EXPECT_EQ(sk2->weights[i], factor * sk1->weights[i]) << i;
  }
  // This list holds influence counts and bone indexes, so scaling it would point at other bones.
  EXPECT_EQ(sk2->bones, sk1->bones);
  EXPECT_EQ(two->width, one->width);
  // Timelines: rotate (angles), translate (x, y) and scale in that order for bone 0.
  const auto& t1 = one->animations[0]->timelines;
  const auto& t2 = two->animations[0]->timelines;
  // Gives the first timeline of the type, or null; the lines below use the result without a check,
  // so the sample must contain each type asked for.
  auto find = [](const std::vector<skTimeline*>& ts, skTimelineType type) {
    for (auto* t : ts) {
      if (t->type == type) return t;
    }
    // The cast gives both returns of the lambda the same deduced type; a bare nullptr would not
    // compile.
    return static_cast<skTimeline*>(nullptr);
  };
  for (skTimelineType type : {SK_TIMELINE_ROTATE, SK_TIMELINE_SCALE}) {
    EXPECT_EQ(find(t2, type)->frames, find(t1, type)->frames);
  }
  const auto& tr1 = find(t1, SK_TIMELINE_TRANSLATE)->frames;
  const auto& tr2 = find(t2, SK_TIMELINE_TRANSLATE)->frames;
  // Translate frames are time, x, y. Index 0, 3, 6 and so on are times and keep their value; the
  // other two double.
  for (size_t i = 0; i < tr1.size(); ++i) EXPECT_EQ(tr2[i], (i % 3 == 0 ? 1 : 2) * tr1[i]);
  auto* ffd1 = static_cast<skFFDTimeline*>(find(t1, SK_TIMELINE_FFD));
  auto* ffd2 = static_cast<skFFDTimeline*>(find(t2, SK_TIMELINE_FFD));
  for (size_t i = 0; i < ffd1->frameVertices[1].size(); ++i) {
    // This holds for a plain mesh, whose entries are setup position plus offset with both parts
    // scaled, and for a skinned one, whose entries are offsets alone.
    EXPECT_EQ(ffd2->frameVertices[1][i], 2 * ffd1->frameVertices[1][i]);
  }
}

TEST(SkeletonBinaryTest, DeformFrames) {
  skelw::Skeleton s = skelw::makeSample(4, 2, 1, false);
  auto& ffd = s.animations[0].ffd[0].slots;
  // Only elements 4 and 5 are supplied. They are added to the setup values 10 and 10, giving 10.5
  // and 12, and the rest of the frame is filled from the setup.
  ffd[0].attachments[0].frames[1].start = 4;
  ffd[0].attachments[0].frames[1].values = {0.5f, 2};
  DataPtr d = readBinary(skelw::writeBinary(s));
  ASSERT_TRUE(d);
  const skFFDTimeline* mesh = nullptr;
  const skFFDTimeline* skinned = nullptr;
  for (auto* t : d->animations[0]->timelines) {
    if (t->type != SK_TIMELINE_FFD) continue;
    // The conditional below picks which of the two pointers is assigned; with several timelines of
    // a kind the last one would win.
    auto* f = static_cast<skFFDTimeline*>(t);
    (f->attachment->type == SK_ATTACHMENT_MESH ? mesh : skinned) = f;
  }
  ASSERT_TRUE(mesh && skinned);
  const std::vector<float> setup = {-10, -10, 10, -10, 10, 10, -10, 10};
  EXPECT_EQ(mesh->frameVerticesCount, 8);
  EXPECT_EQ(mesh->frameVertices[0], setup);  // no values: the setup vertices
  EXPECT_EQ(mesh->frameVertices[1], (std::vector<float>{-10, -10, 10, -10, 10.5f, 12, -10, 10}));
  // The offsets must be added to a copy: if a frame wrote into the attachment, later frames and
  // the setup pose would drift.
  EXPECT_EQ(static_cast<const skMeshAttachment*>(mesh->attachment)->vertices, setup);
  EXPECT_EQ(skinned->frameVerticesCount, 16);  // 8 influences, two values each
  // Skinned frames hold offsets rather than positions, so a frame without values is all zeros and
  // not the setup vertices.
  EXPECT_EQ(skinned->frameVertices[0], std::vector<float>(16, 0.0f));
  std::vector<float> want(16, 0.0f);
  want[2] = 0.5f, want[3] = -0.5f, want[4] = 1.5f;
  EXPECT_EQ(skinned->frameVertices[1], want);
}

TEST(SkeletonBinaryTest, DrawOrderFrames) {
  skelw::Skeleton s = skelw::makeSample(3, 0, 1, false);
  // Each pair is a slot and its shift. Slot 0 goes to 0 + 2 = 2 and slot 1 to 1 - 1 = 0.
  s.animations[0].drawOrder[1].offsets = {{0, 2}, {1, -1}};
  DataPtr d = readBinary(skelw::writeBinary(s));
  ASSERT_TRUE(d);
  const skDrawOrderTimeline* t = nullptr;
  for (auto* tl : d->animations[0]->timelines) {
    if (tl->type == SK_TIMELINE_DRAWORDER) t = static_cast<skDrawOrderTimeline*>(tl);
  }
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->slotsCount, 3);
  EXPECT_EQ(t->drawOrders[0], (std::vector<int>{2, 0, 1}));  // slot 2 moved by -2
  // The list gives the slot at each draw position. Slot 2 has no offset and fills the one position
  // left, 1, which makes {1, 2, 0}.
  EXPECT_EQ(t->drawOrders[1], (std::vector<int>{1, 2, 0}));
}

TEST(SkeletonBinaryTest, DurationIsTheLatestLastFrame) {
  skelw::Skeleton s = skelw::makeSample(2, 0, 1, false);
  skelw::Animation& a = s.animations[0];
  a.slots.clear();
  a.events.clear();
  // The list holds an empty rotate timeline and a translate timeline that gets its frames in the
  // loop below.
  a.bones = {{0, {{1, {}}, {2, {}}}}};  // a timeline without frames leaves the duration alone
  for (float t : {0.0f, 1.5f}) {
    skelw::Frame f;
    f.time = t;
    a.bones[0].timelines[1].frames.push_back(f);
  }
  skelw::Frame early;
  early.time = 0.25f;
  // The event timeline comes last but ends at 0.25, so taking the end of the last timeline read
  // would give the wrong duration; the maximum is 1.5.
  a.events = {early};
  DataPtr d = readBinary(skelw::writeBinary(s));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->animations[0]->duration, 1.5f);
  // One rotate, one translate, the draw order and the events make four; the empty ones are counted
  // too.
  EXPECT_EQ(d->animations[0]->timelines.size(), 4u);  // with the draw order, without frames
}

TEST(SkeletonBinaryTest, SkinnedBoneCountsAndIndexesTruncateTowardZero) {
  skelw::Skeleton s = skelw::makeSample(3, 2, 0, false);
  // 1.9 influences is one; -0.5 is none, and a bone index of -0.99 is bone 0.
  s.defaultSkin.slots[1].attachments[0].vertices = {-0.5f, 1.9f, -0.99f, 3, 4, 0.5f};
  DataPtr d = readBinary(skelw::writeBinary(s), 2);
  ASSERT_TRUE(d);
  auto* m = static_cast<skSkinnedMeshAttachment*>(skSkin_getAttachment(d->defaultSkin, 1, "att1"));
  ASSERT_TRUE(m);
  // The list reads as count 0 for the first vertex, then count 1 and bone 0 for the second.
  EXPECT_EQ(m->bones, (std::vector<int>{0, 1, 0}));
  // Scale 2 doubles x and y from 3 and 4 to 6 and 8; the weight stays 0.5. The vertex without
  // influences adds nothing here.
  EXPECT_EQ(m->weights, (std::vector<float>{6, 8, 0.5f}));
}

TEST(SkeletonBinaryTest, CurvesAndEvents) {
  DataPtr d = readBinary(skelw::writeBinary(skelw::makeSample(3, 0, 1, false)));
  ASSERT_TRUE(d);
  const auto& ts = d->animations[0]->timelines;
  auto* color = static_cast<skColorTimeline*>(ts[1]);
  ASSERT_EQ(color->type, SK_TIMELINE_COLOR);
  EXPECT_EQ(skCurveTimeline_getCurveType(color, 0), SK_CURVE_LINEAR);
  EXPECT_EQ(skCurveTimeline_getCurveType(color, 1), SK_CURVE_STEPPED);
  auto* rot = static_cast<skCurveTimeline*>(ts[2]);
  EXPECT_EQ(skCurveTimeline_getCurveType(rot, 2), SK_CURVE_BEZIER);
  // Curve 2 has its four control points at 11 to 14, which fits five floats per curve with one
  // ahead of the points: 2 * 5 + 1 = 11.
  EXPECT_EQ(std::vector<float>(rot->curves.begin() + 11, rot->curves.begin() + 15),
            (std::vector<float>{0.25f, 0.1f, 0.75f, 0.9f}));
  auto* events = static_cast<skEventTimeline*>(ts.back());
  ASSERT_EQ(events->type, SK_TIMELINE_EVENT);
  // A frame's event points at the skeleton's event data rather than at a copy, so it depends on
  // that data staying alive.
  EXPECT_EQ(events->events[0]->data, d->events[0]);
  EXPECT_EQ(events->events[0]->stringValue, "left");  // no string: the event data's
  EXPECT_EQ(events->events[1]->stringValue, "crit");
  EXPECT_EQ(events->events[1]->intValue, -1);
  auto* attach = static_cast<skAttachmentTimeline*>(ts[0]);
  // An empty name keeps its place in the list, so names and frame times still match by index.
  EXPECT_EQ(attach->attachmentNames, (std::vector<std::string>{"att0", ""}));
}

// One way to break a good skeleton: the change applied to a copy of the sample, and the single log
// line that must result.
struct FailureCase {
  const char* name;
  std::function<void(skelw::Skeleton&)> mutate;
  const char* log;
};

TEST(SkeletonBinaryTest, FailuresLogOneLineAndGiveNull) {
  const FailureCase cases[] = {
      {"IK bone",
       [](skelw::Skeleton& s) {
         // Bone 1 exists, so the entry that fails is 99, at position 1 of the list; the number in
         // the log line is 1, not the missing index.
         s.ik[0].bones = {1, 99};
       },
       "IK bone not found: 1"},
      {"IK target", [](skelw::Skeleton& s) { s.ik[0].target = 99; }, "Target bone not found: 99"},
      {"slot bone", [](skelw::Skeleton& s) { s.slots[1].bone = 99; }, "Slot bone not found:  99"},
      {"empty default skin", [](skelw::Skeleton& s) { s.defaultSkin.slots.clear(); },
       "defaultSkin not found!!!!!!!!!!!"},
      {"empty named skin", [](skelw::Skeleton& s) { s.skins[0].slots.clear(); },
       "Skin not found: alt"},
      {"parent not yet read", [](skelw::Skeleton& s) { s.bones[1].parent = 5; },
       "Parent bone not found: 6"},
      {"skin slot", [](skelw::Skeleton& s) { s.defaultSkin.slots[0].slot = 40; },
       "Skin slot not found: 40"},
      {"attachment type",
       [](skelw::Skeleton& s) { s.defaultSkin.slots[4].attachments[0].type = 9; },
       "Unknown attachment type: 9"},
      {"skinned mesh bone",
       [](skelw::Skeleton& s) { s.defaultSkin.slots[1].attachments[0].vertices[1] = 99; },
       "Invalid skinned mesh vertices: mesh1"},
      {"skinned mesh bone count",
       [](skelw::Skeleton& s) { s.defaultSkin.slots[1].attachments[0].vertices[0] = 1e9f; },
       "Invalid skinned mesh vertices: mesh1"},
      {"skinned mesh bone count -1",
       [](skelw::Skeleton& s) { s.defaultSkin.slots[1].attachments[0].vertices[0] = -1; },
       "Invalid skinned mesh vertices: mesh1"},
      {"skinned mesh bone index -1",
       [](skelw::Skeleton& s) { s.defaultSkin.slots[1].attachments[0].vertices[1] = -1; },
       "Invalid skinned mesh vertices: mesh1"},
      {"skinned mesh hull too large",
       [](skelw::Skeleton& s) { s.defaultSkin.slots[1].attachments[0].hull = 1234663295; },
       "Invalid skinned mesh hull: mesh1"},
      {"slot timeline type",
       [](skelw::Skeleton& s) { s.animations[0].slots[0].timelines[0].type = 7; },
       "Unknown slot timeline type: 7"},
      {"slot timeline slot", [](skelw::Skeleton& s) { s.animations[0].slots[0].slot = 50; },
       "Timeline slot not found: 50"},
      {"bone timeline type",
       [](skelw::Skeleton& s) { s.animations[0].bones[0].timelines[0].type = 5; },
       "Unknown bone timeline type: 5"},
      {"bone timeline bone", [](skelw::Skeleton& s) { s.animations[0].bones[0].bone = 6; },
       "Timeline bone not found: 6"},
      {"IK timeline", [](skelw::Skeleton& s) { s.animations[0].ik[0].ik = 3; },
       "IK constraint not found: 3"},
      {"deform skin", [](skelw::Skeleton& s) { s.animations[0].ffd[0].skin = 2; },
       "Deform skin not found: 2"},
      {"deform slot", [](skelw::Skeleton& s) { s.animations[0].ffd[0].slots[0].slot = 6; },
       "Deform slot not found: 6"},
      {"deform attachment missing",
       [](skelw::Skeleton& s) { s.animations[0].ffd[0].slots[0].attachments[0].name = "nope"; },
       "Deform attachment not found: nope"},
      {"deform on a region",
       [](skelw::Skeleton& s) {
         // Slot 2 does hold "att2", but it is a region and has no vertices to deform, so it is
         // reported like a missing attachment.
         s.animations[0].ffd[0].slots[1].slot = 2;
         s.animations[0].ffd[0].slots[1].attachments[0].name = "att2";
       },
       "Deform attachment not found: att2"},
      {"deform values past the vertices",
       [](skelw::Skeleton& s) {
         // The mesh has 8 values, so starting at 6 leaves room for two, and the frame's values run
         // beyond that.
         s.animations[0].ffd[0].slots[0].attachments[0].frames[1].start = 6;
       },
       "Deform values out of range: att0"},
      {"draw order leaves the slots",
       [](skelw::Skeleton& s) {
         // Slot 2 would move to 2 + 5 = 7, while six slots give positions 0 to 5.
         s.animations[0].drawOrder[0].offsets = {{2, 5}};
       },
       "Invalid draw order offsets in frame 0"},
      {"draw order slots not rising",
       [](skelw::Skeleton& s) {
         // Both shifts are harmless in themselves; it is the order of the entries, slot 2 before
         // slot 1, that is refused.
         s.animations[0].drawOrder[1].offsets = {{2, 0}, {1, 0}};
       },
       "Invalid draw order offsets in frame 1"},
      {"draw order collision",
       [](skelw::Skeleton& s) {
         // Slot 0 moves to 0 + 1 = 1 and slot 1 stays at 1, so two slots claim one position.
         s.animations[0].drawOrder[0].offsets = {{0, 1}, {1, 0}};
       },
       "Invalid draw order offsets in frame 0"},
      {"draw order slot outside",
       [](skelw::Skeleton& s) {
         // The target 9 - 8 = 1 is a valid position, so checking the target alone would let this
         // through; the slot index needs its own check.
         s.animations[0].drawOrder[0].offsets = {{9, -8}};
       },
       "Invalid draw order offsets in frame 0"},
      {"event index", [](skelw::Skeleton& s) { s.animations[0].events[1].event = 9; },
       "Event not found: 9"},
  };
  const skelw::Skeleton base = skelw::makeSample(6, 2, 1, true);
  // The untouched sample must load first, so that each failure below can be put down to its own
  // change.
  ASSERT_TRUE(readBinary(skelw::writeBinary(base)));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts from a fresh copy, so changes do not add up across cases.
    skelw::Skeleton s = base;
    c.mutate(s);
    LogCapture log;
    EXPECT_FALSE(readBinary(skelw::writeBinary(s)));
    // Comparing the whole list also catches a second message, such as an outer step reporting the
    // same failure again.
    EXPECT_EQ(log.lines, std::vector<std::string>{c.log});
  }
}

TEST(SkeletonBinaryTest, MissingRegionDropsOnlyThatAttachment) {
  skelw::Skeleton s = skelw::makeSample(8, 4, 2, true);
  // A region, a mesh and a skinned mesh whose atlas regions are missing, each followed by more.
  skAtlas* atlas = nullptr;
  {
    std::string text = skelw::writeAtlas(s, "hero.png", {"images/part4", "mesh0", "mesh1"});
    atlas = skAtlas_create(text.data(), static_cast<int>(text.size()));
  }
  ASSERT_NE(atlas, nullptr);
  skAtlasAttachmentLoader* loader = skAtlasAttachmentLoader_create(atlas);
  LogCapture log;
  DataPtr d = readBinary(skelw::writeBinary(s), 1, loader);
  // Deform timelines name the two missing meshes, so drop those from the file and read again.
  EXPECT_FALSE(d);
  // Both animations need this, since a deform timeline left on either missing mesh would fail the
  // whole read again.
  for (auto& a : s.animations)
    a.ffd[0].slots.erase(a.ffd[0].slots.begin(), a.ffd[0].slots.begin() + 2);
  // The failed read has logged its own lines, which would otherwise be mixed into the comparison
  // below.
  log.lines.clear();
  d = readBinary(skelw::writeBinary(s), 1, loader);
  ASSERT_TRUE(d);
  // The lines follow the order in which the attachments are read: slots 0 and 1, then slot 4.
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Region not found: mesh0", "Region not found: mesh1",
                                      "Region not found: images/part4"}));
  EXPECT_EQ(skSkin_getAttachment(d->defaultSkin, 0, "att0"), nullptr);
  EXPECT_EQ(skSkin_getAttachment(d->defaultSkin, 1, "att1"), nullptr);
  EXPECT_EQ(skSkin_getAttachment(d->defaultSkin, 4, "att4"), nullptr);
  // Eight slots with one attachment each, less the three dropped, leave five.
  EXPECT_EQ(d->defaultSkin->entries.size(), 5u);
  auto* after = static_cast<skRegionAttachment*>(skSkin_getAttachment(d->defaultSkin, 5, "att5"));
  ASSERT_NE(after, nullptr);
  // Slot 5 comes right after the dropped region. Its path and x are right only if every field of
  // the dropped one was still read from the stream.
  EXPECT_EQ(after->path, "images/part5");
  EXPECT_EQ(after->x, 12.5f);
  EXPECT_NE(skSkin_getAttachment(d->defaultSkin, 2, "att2"), nullptr);
  EXPECT_EQ(d->skins.size(), 2u);
  EXPECT_EQ(d->animations.size(), 2u);
  EXPECT_EQ(d->events.size(), 2u);
  skAttachmentLoader_dispose(loader);
  skAtlas_dispose(atlas);
}

// Each prefix is a file cut short: it must give null and, under ASan, never read past its end.
TEST(SkeletonBinaryTest, FileCutAtEveryOffsetGivesNull) {
  const std::string full = skelw::writeBinary(skelw::makeSample(6, 2, 2, true));
  ASSERT_TRUE(readBinary(full));
  LogCapture log;
  // The loop stops one byte short of the full file, so even losing the last byte must count as a
  // failure.
  for (size_t n = 0; n < full.size(); ++n) {
    ASSERT_FALSE(readBinary(full.substr(0, n))) << "cut at " << n;
  }
  // One line for each cut, and no more: a read that failed silently or logged twice would change
  // the total.
  EXPECT_EQ(log.lines.size(), full.size());
  // This is the cut at 0, an empty file.
  EXPECT_EQ(log.lines[0], "Error reading skeleton file: unexpected end of data");
}

TEST(SkeletonBinaryTest, HugeCountsFailWithoutAllocating) {
  LogCapture log;
  // A bone count of 2^31 - 1 in a short file.
  EXPECT_FALSE(readBinary(hex("00 00 00000000 00000000 00 FFFFFFFF07 00 00")));
  EXPECT_EQ(log.lines,
            std::vector<std::string>{"Error reading skeleton file: unexpected end of data"});
}

}  // namespace
