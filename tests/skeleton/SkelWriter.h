// Test-only: a plain description of a skeleton file, written out as the binary form, the JSON form
// and a matching atlas, so readers can be fed files whose every field is known.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct skAttachmentLoader;

namespace skelw {

// Big-endian primitives, as the stream reads them.
class Bytes {
 public:
  Bytes& byte(int v);
  Bytes& i16(int v);
  Bytes& i32(int32_t v);
  Bytes& f32(float v);
  Bytes& varint(int32_t v);   // optimize-positive
  Bytes& zvarint(int32_t v);  // zig-zag
  Bytes& text(const std::string& s);
  Bytes& raw(std::initializer_list<int> bytes);
  const std::string& str() const { return s_; }

 private:
  std::string s_;
};

struct Curve {
  int type = 0;  // 0 linear, 1 stepped, 2 bezier
  float c[4] = {};
};

struct Bone {
  std::string name;
  int parent = -1;
  float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, length = 0;
  bool flipX = false, flipY = false, inheritScale = true, inheritRotation = true;
  uint32_t color = 0xFFFFFFFF;  // nonessential
};

struct Ik {
  std::string name;
  std::vector<int> bones;
  int target = 0;
  float mix = 1;
  int bend = 1;  // the byte
};

struct Slot {
  std::string name;
  int bone = 0;
  uint32_t color = 0xFFFFFFFF;
  std::string attachment;
  int additive = 0;
};

struct Attachment {
  std::string placeholder;
  std::string name;  // empty: the placeholder
  int type = 0;      // 0 region, 1 bounding box, 2 mesh, 3 skinned mesh
  std::string path;  // empty: the name
  float x = 0, y = 0, scaleX = 1, scaleY = 1, rotation = 0, width = 32, height = 32;
  uint32_t color = 0xFFFFFFFF;
  std::vector<float> vertices;  // skinned: the weighted file form
  std::vector<float> uvs;
  std::vector<int> triangles;
  int hull = 0;
  std::vector<int> edges;  // nonessential, as are the two below
  float meshWidth = 0, meshHeight = 0;
};

struct SkinSlot {
  int slot = 0;
  std::vector<Attachment> attachments;
};

struct Skin {
  std::string name;
  std::vector<SkinSlot> slots;
};

struct Event {
  std::string name;
  int intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

// One frame of any timeline; each kind uses its own fields.
struct Frame {
  float time = 0;
  std::string name;             // attachment
  uint32_t color = 0xFFFFFFFF;  // colour
  float x = 0, y = 0;           // translate and scale; rotate uses x as the angle
  Curve curve;
  int bend = 1, ikTime = 0, mix = 0;  // IK, three bytes
  int start = 0;                      // deform
  std::vector<float> values;
  std::vector<std::pair<int, int>> offsets;  // draw order
  int event = 0, intValue = 0;               // event
  float floatValue = 0;
  bool hasString = false;
  std::string stringValue;
};

struct Timeline {
  int type = 0;  // slot: 3 attachment, 4 colour; bone: 0 scale, 1 rotate, 2 translate
  std::vector<Frame> frames;
};

struct SlotTimelines {
  int slot = 0;
  std::vector<Timeline> timelines;
};

struct BoneTimelines {
  int bone = 0;
  std::vector<Timeline> timelines;
};

struct IkTimeline {
  int ik = 0;
  std::vector<Frame> frames;
};

struct FfdAttachment {
  std::string name;
  std::vector<Frame> frames;
};

struct FfdSlot {
  int slot = 0;
  std::vector<FfdAttachment> attachments;
};

struct FfdSkin {
  int skin = 0;
  std::vector<FfdSlot> slots;
};

struct Animation {
  std::string name;
  std::vector<SlotTimelines> slots;
  std::vector<BoneTimelines> bones;
  std::vector<IkTimeline> ik;
  std::vector<FfdSkin> ffd;
  std::vector<Frame> drawOrder;
  std::vector<Frame> events;
};

struct Skeleton {
  std::string hash = "hash", version = "2.1.27";
  float width = 100, height = 200;
  bool nonessential = false;
  std::string images = "./images/";
  std::vector<Bone> bones;
  std::vector<Ik> ik;
  std::vector<Slot> slots;
  Skin defaultSkin{"default", {}};
  std::vector<Skin> skins;
  std::vector<Event> events;
  std::vector<Animation> animations;
};

std::string writeBinary(const Skeleton& s);
std::string writeJson(const Skeleton& s);
// One page "<pageName>" of 1024x1024 with a region for every region and mesh path, except those
// in `skip`; every other region is rotated.
std::string writeAtlas(const Skeleton& s, const std::string& pageName = "hero.png",
                       const std::set<std::string>& skip = {});
// A skeleton using every part of the format: a bone tree, an IK constraint, a slot per bone,
// regions, meshes and skinned meshes (alternating), a bounding box, a second skin, two events,
// and animations with every timeline kind and curve type.
Skeleton makeSample(int bones, int meshes, int animations, bool nonessential = true);

// A loader that makes every region, mesh and skinned-mesh attachment, without an atlas.
skAttachmentLoader* createPlainLoader();

}  // namespace skelw
