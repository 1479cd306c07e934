// Binary skeleton reading in one pass. Every index is checked against the table it names before it
// is used, and every count against the bytes left, so a damaged file fails the read with a log
// line and never reaches memory it does not own.
#include "skeleton/SkeletonBinary.h"

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Log.h"
#include "engine/skeleton/MeshAttachment.h"
#include "skeleton/Stream.h"

namespace {

enum { SLOT_ATTACHMENT = 3, SLOT_COLOR = 4 };
enum { BONE_SCALE = 0, BONE_ROTATE = 1, BONE_TRANSLATE = 2 };
enum { CURVE_STEPPED = 1, CURVE_BEZIER = 2 };

// Deform and draw-order frames expand to a value per vertex or slot; a small hostile file could
// otherwise ask for gigabytes.
constexpr long long kMaxExpandedValues = 1LL << 25;

// Carries no data because fail has already logged the reason; skSkeletonBinary_readSkeletonData
// catches it.
struct ReadFailed {};

[[noreturn]] void fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Messages longer than the buffer are cut by vsnprintf. The throw unwinds the reader, so objects
// still held by smart pointers are disposed on the way.
void fail(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  cocos2d::log("%s", buf);
  throw ReadFailed{};
}

[[noreturn]] void failExhausted() {
  fail("Error reading skeleton file: unexpected end of data");
}

struct DataDeleter {
  void operator()(skSkeletonData* d) const { skSkeletonData_dispose(d); }
};
struct AttachmentDeleter {
  void operator()(skAttachment* a) const { skAttachment_dispose(a); }
};
struct TimelineDeleter {
  void operator()(skTimeline* t) const { skTimeline_dispose(t); }
};
using AttachmentPtr = std::unique_ptr<skAttachment, AttachmentDeleter>;
using TimelinePtr = std::unique_ptr<skTimeline, TimelineDeleter>;

// The colour is one integer with red in the top byte: 0xFF8000FF gives 1, 0.502, 0 and 1. The
// unsigned cast keeps the shifts free of the sign. rgba must have room for four floats.
void readColor(Stream& s, float* rgba) {
  const uint32_t c = static_cast<uint32_t>(s.readInt());
  rgba[0] = ((c >> 24) & 0xFF) / 255.0f;
  rgba[1] = ((c >> 16) & 0xFF) / 255.0f;
  rgba[2] = ((c >> 8) & 0xFF) / 255.0f;
  rgba[3] = (c & 0xFF) / 255.0f;
}

void readCurve(Stream& s, int frameIndex, skCurveTimeline* timeline) {
  switch (s.readByte()) {
    case CURVE_STEPPED:
      skCurveTimeline_setStepped(timeline, frameIndex);
      break;
    case CURVE_BEZIER: {
      // Each value is read in its own initializer because these run in file order, while the order
      // of call arguments is not fixed.
      const float cx1 = s.readFloat(), cy1 = s.readFloat();
      const float cx2 = s.readFloat(), cy2 = s.readFloat();
      skCurveTimeline_setCurve(timeline, frameIndex, cx1, cy1, cx2, cy2);
      break;
    }
    default:
      break;
  }
}

std::vector<int> widen(const std::vector<int16_t>& v) {
  return std::vector<int>(v.begin(), v.end());
}

// Reads one file into a skeleton it does not own. New bones, slots, skins, events and animations
// go into the skeleton's lists right after creation, so the caller's disposal of the skeleton
// covers a failure at a later step.
class Reader {
 public:
  Reader(skSkeletonBinary* self, Stream& s, skSkeletonData* data)
      : self_(self), s_(s), data_(data), scale_(self->scale) {}

  // The order is the file's order and also the order of dependence: IK constraints and slots point
  // to bones, skins to slots, and timelines to the tables before them.
  void read() {
    data_->hash = s_.readString();
    data_->version = s_.readString();
    data_->width = s_.readFloat();
    data_->height = s_.readFloat();
    nonessential_ = s_.readByte() != 0;
    // Dropped, but it must be read to reach the bone count.
    if (nonessential_) s_.readString();
    ok();
    readBones();
    readIkConstraints();
    readSlots();
    readSkins();
    readEvents();
    readAnimations();
    ok();
  }

 private:
  // Stops at the first read past the end.
  void ok() const {
    if (s_.exhausted()) failExhausted();
  }

  // minBytesPerEntry is a lower bound for the room one entry takes in the file. A count that the
  // remaining bytes cannot hold fails here, before it sizes a vector or a timeline.
  int32_t count(int32_t minBytesPerEntry) {
    const int32_t n = s_.readInt(true);
    if (!s_.checkCount(n, minBytesPerEntry)) failExhausted();
    return n;
  }

  // A table index; reading past the end is reported as such rather than as a bad index.
  template <typename T>
  int32_t index(const std::vector<T>& table, const char* fmt) {
    const int32_t i = s_.readInt(true);
    ok();
    if (i < 0 || static_cast<size_t>(i) >= table.size()) fail(fmt, i);
    return i;
  }

  // Adds to a total for the whole file, so many small timelines cannot pass the limit together.
  // Call it before the allocation: 1000 frames of 500 values add 500,000 of the 33,554,432
  // allowed. The product is 64-bit, so two large int counts do not overflow it.
  void spend(long long frames, long long valuesPerFrame) {
    expanded_ += frames * valuesPerFrame;
    if (expanded_ > kMaxExpandedValues) fail("Error reading skeleton file: data too large");
  }

  void readBones() {
    const int32_t n = count(1);
    for (int32_t i = 0; i < n; ++i) {
      std::string name = s_.readString();
      const int32_t parent = s_.readInt(true);
      ok();
      // Parents are numbered from 1 and 0 means no parent, so a value equal to the current size is
      // still valid: with two bones read, parent 2 is bones[1]. A parent must come before its
      // children.
      if (parent < 0 || static_cast<size_t>(parent) > data_->bones.size()) {
        fail("Parent bone not found: %d", parent);
      }
      skBoneData* bone =
          skBoneData_create(name.c_str(), parent == 0 ? nullptr : data_->bones[parent - 1]);
      data_->bones.push_back(bone);
      // Positions and length take the loader's scale; scale factors and rotation are used as read.
      bone->x = s_.readFloat() * scale_;
      bone->y = s_.readFloat() * scale_;
      bone->scaleX = s_.readFloat();
      bone->scaleY = s_.readFloat();
      bone->rotation = s_.readFloat();
      bone->length = s_.readFloat() * scale_;
      bone->flipX = s_.readByte() != 0;
      bone->flipY = s_.readByte() != 0;
      bone->inheritScale = s_.readByte() != 0;
      bone->inheritRotation = s_.readByte() != 0;
      // Present only in files with nonessential data; read to keep the position and then dropped.
      if (nonessential_) s_.readInt();
      ok();
    }
  }

  void readIkConstraints() {
    const int32_t n = count(1);
    for (int32_t i = 0; i < n; ++i) {
      skIkConstraintData* ik = skIkConstraintData_create(s_.readString().c_str());
      data_->ikConstraints.push_back(ik);
      const int32_t bones = count(1);
      for (int32_t j = 0; j < bones; ++j) {
        const int32_t b = s_.readInt(true);
        ok();
        if (b < 0 || static_cast<size_t>(b) >= data_->bones.size())
          fail("IK bone not found: %d", j);
        ik->bones.push_back(data_->bones[b]);
      }
      ik->target = data_->bones[index(data_->bones, "Target bone not found: %d")];
      ik->mix = s_.readFloat();
      // A zero byte becomes -1, other values 1.
      ik->bendDirection = s_.readByte() != 0 ? 1 : -1;
      ok();
    }
  }

  void readSlots() {
    const int32_t n = count(1);
    for (int32_t i = 0; i < n; ++i) {
      std::string name = s_.readString();
      const int32_t bone = index(data_->bones, "Slot bone not found:  %d");
      skSlotData* slot = skSlotData_create(name.c_str(), data_->bones[bone]);
      data_->slots.push_back(slot);
      // readColor fills four floats from here, so r, g, b and a must stay adjacent and in this
      // order.
      readColor(s_, &slot->r);
      std::string attachment = s_.readString();
      // An empty text leaves the slot without an attachment name.
      if (!attachment.empty()) skSlotData_setAttachmentName(slot, attachment.c_str());
      slot->additiveBlending = s_.readInt(true);
      ok();
    }
  }

  // The default skin comes first, without a name and outside the count that follows, so it is
  // skins[0]. A skin with no slots fails the read, default or named.
  void readSkins() {
    int32_t slots = s_.readInt(true);
    ok();
    if (slots == 0) fail("defaultSkin not found!!!!!!!!!!!");
    skSkin* skin = skSkin_create("default");
    data_->skins.push_back(skin);
    data_->defaultSkin = skin;
    readSkinEntries(skin, slots);
    const int32_t n = count(1);
    for (int32_t i = 0; i < n; ++i) {
      std::string name = s_.readString();
      slots = s_.readInt(true);
      ok();
      if (slots == 0) fail("Skin not found: %s", name.c_str());
      skin = skSkin_create(name.c_str());
      data_->skins.push_back(skin);
      readSkinEntries(skin, slots);
    }
  }

  // Two bytes are the least for a slot (index and entry count) and for an entry (name and type).
  void readSkinEntries(skSkin* skin, int32_t slots) {
    if (!s_.checkCount(slots, 2)) failExhausted();
    for (int32_t i = 0; i < slots; ++i) {
      const int32_t slot = index(data_->slots, "Skin slot not found: %d");
      const int32_t n = count(2);
      for (int32_t j = 0; j < n; ++j) {
        std::string placeholder = s_.readString();
        // The pointer owns the attachment until ok() has passed; after that the skin takes it. A
        // null result is a record whose attachment the loader did not make, and the skin gets no
        // entry for it.
        AttachmentPtr att(br_readAttachment(skin, placeholder));
        ok();
        if (att) skSkin_addAttachment(skin, slot, placeholder.c_str(), att.release());
      }
    }
  }

  // One attachment record, always read to its end: when the loader cannot make the attachment
  // (its region is not in the atlas) the fields are read and dropped, so the records after it
  // still line up.
  skAttachment* br_readAttachment(skSkin* skin, const std::string& placeholder) {
    std::string name = s_.readString();
    // Names fall back step by step: with placeholder "head" and both texts empty, name and path
    // are both "head".
    if (name.empty()) name = placeholder;
    const int type = s_.readByte();
    ok();
    // A bounding box record has no path, and the attachment is made here directly without the
    // loader.
    if (type == SK_ATTACHMENT_BOUNDING_BOX) {
      std::vector<float> vertices = readFloatArray(s_, scale_);
      ok();
      skBoundingBoxAttachment* box = skBoundingBoxAttachment_create(name.c_str());
      box->vertices = std::move(vertices);
      return box;
    }
    if (type != SK_ATTACHMENT_REGION && type != SK_ATTACHMENT_MESH &&
        type != SK_ATTACHMENT_SKINNED_MESH) {
      fail("Unknown attachment type: %d", type);
    }
    std::string path = s_.readString();
    if (path.empty()) path = name;
    ok();
    // Made before the geometry is read but may be null; the null test waits until all fields of
    // the record are consumed.
    AttachmentPtr att(skAttachmentLoader_newAttachment(self_->attachmentLoader, skin,
                                                       static_cast<skAttachmentType>(type),
                                                       name.c_str(), path.c_str()));
    if (type == SK_ATTACHMENT_REGION) {
      float v[7];
      for (float& f : v) f = s_.readFloat();
      float rgba[4];
      readColor(s_, rgba);
      ok();
      if (!att) return nullptr;
      auto* r = static_cast<skRegionAttachment*>(att.get());
      r->path = path;
      r->x = v[0] * scale_;
      r->y = v[1] * scale_;
      r->scaleX = v[2];
      r->scaleY = v[3];
      r->rotation = v[4];
      r->width = v[5] * scale_;
      r->height = v[6] * scale_;
      r->r = rgba[0], r->g = rgba[1], r->b = rgba[2], r->a = rgba[3];
      skRegionAttachment_updateOffset(r);
      return att.release();
    }
    // Texture coordinates are read with factor 1, because the skeleton's scale applies to lengths
    // only.
    std::vector<float> regionUVs = readFloatArray(s_, 1);
    std::vector<int16_t> triangles = readShortArray(s_);
    std::vector<float> vertices;
    if (type == SK_ATTACHMENT_MESH) {
      vertices = readFloatArray(s_, scale_);
    } else {
      // These values stay unscaled here; skSkinnedMeshAttachment_setVertices gets scale_ along
      // with the bone count.
      const int32_t n = count(4);
      vertices.resize(n);
      for (float& f : vertices) f = s_.readFloat();
    }
    float rgba[4];
    readColor(s_, rgba);
    const int32_t hull = s_.readInt(true);
    std::vector<int32_t> edges;
    float width = 0, height = 0;
    // These fields exist only in files with nonessential data; otherwise edges stay empty and the
    // size 0.
    if (nonessential_) {
      edges = readIntArray(s_);
      width = s_.readFloat() * scale_;
      height = s_.readFloat() * scale_;
    }
    ok();
    if (!att) return nullptr;
    if (type == SK_ATTACHMENT_MESH) {
      auto* m = static_cast<skMeshAttachment*>(att.get());
      m->path = path;
      m->vertices = std::move(vertices);
      m->triangles = widen(triangles);
      // Taken before the move on the next line, after which regionUVs no longer has a size to rely
      // on.
      m->uvCount = static_cast<int>(regionUVs.size());
      m->regionUVs = std::move(regionUVs);
      skMeshAttachment_updateUVs(m);
      m->r = rgba[0], m->g = rgba[1], m->b = rgba[2], m->a = rgba[3];
      m->hullLength = hull;
      m->edges = std::move(edges);
      m->width = width;
      m->height = height;
    } else {
      auto* m = static_cast<skSkinnedMeshAttachment*>(att.get());
      m->path = path;
      // A false result rejects the values for this number of bones; att then frees the attachment
      // as fail throws.
      if (!skSkinnedMeshAttachment_setVertices(m, vertices.data(),
                                               static_cast<int>(vertices.size()), scale_,
                                               static_cast<int>(data_->bones.size()))) {
        fail("Invalid skinned mesh vertices: %s", name.c_str());
      }
      m->triangles = widen(triangles);
      m->regionUVs = std::move(regionUVs);
      skSkinnedMeshAttachment_updateUVs(m);
      m->r = rgba[0], m->g = rgba[1], m->b = rgba[2], m->a = rgba[3];
      // The stored length is twice the value read, so 4 becomes 8; the bound of 1,073,741,823
      // keeps the doubling inside int32_t.
      if (hull < 0 || hull > std::numeric_limits<int32_t>::max() / 2) {
        fail("Invalid skinned mesh hull: %s", name.c_str());
      }
      m->hullLength = hull * 2;
      m->edges = std::move(edges);
      m->width = width;
      m->height = height;
    }
    return att.release();
  }

  void readEvents() {
    const int32_t n = count(1);
    for (int32_t i = 0; i < n; ++i) {
      skEventData* e = skEventData_create(s_.readString().c_str());
      data_->events.push_back(e);
      // The text read here is the default for frames that bring none of their own; see
      // readEventTimeline.
      e->intValue = s_.readInt(false);
      e->floatValue = s_.readFloat();
      e->stringValue = s_.readString();
      ok();
    }
  }

  // Takes over a finished timeline and raises the animation's duration to its last frame time:
  // last times 1.5 and 0.8 give 1.5. Only the last frame is looked at, so frames are expected in
  // ascending time. An empty timeline is kept but does not affect the duration.
  void add(TimelinePtr t) {
    const int n = skTimeline_getFrameCount(t.get());
    if (n > 0) {
      const float last = skTimeline_getFrameTime(t.get(), n - 1);
      if (last > anim_->duration) anim_->duration = last;
    }
    timelines_.push_back(t.release());
  }

  void readAnimations() {
    const int32_t n = count(1);
    for (int32_t i = 0; i < n; ++i) {
      anim_ = skAnimation_create(s_.readString().c_str());
      data_->animations.push_back(anim_);
      timelines_.clear();
      timelines_.reserve(200);
      // Timelines collected so far are owned by the animation from here on, so a failure below
      // still releases them.
      struct Hand {
        skAnimation* anim;
        std::vector<skTimeline*>& list;
        // Runs at the end of each round as well as on a throw, so success and failure hand over in
        // the same way. The pointers are copied, which lets the next animation clear the shared
        // list.
        ~Hand() { anim->timelines.assign(list.begin(), list.end()); }
      } hand{anim_, timelines_};
      ok();
      readSlotTimelines();
      readBoneTimelines();
      readIkTimelines();
      readDeformTimelines();
      readDrawOrderTimeline();
      readEventTimeline();
    }
  }

  void readSlotTimelines() {
    const int32_t slots = count(2);
    for (int32_t i = 0; i < slots; ++i) {
      const int32_t slot = index(data_->slots, "Timeline slot not found: %d");
      const int32_t timelines = count(2);
      for (int32_t j = 0; j < timelines; ++j) {
        const int type = s_.readByte();
        ok();
        if (type == SLOT_ATTACHMENT) {
          // Five bytes: a float time and at least one byte for the name. The colour frames below
          // need a time and a four-byte colour.
          const int32_t frames = count(5);
          TimelinePtr t(skAttachmentTimeline_create(frames));
          auto* at = static_cast<skAttachmentTimeline*>(t.get());
          at->slotIndex = slot;
          for (int32_t f = 0; f < frames; ++f) {
            const float time = s_.readFloat();
            std::string name = s_.readString();
            ok();
            skAttachmentTimeline_setFrame(at, f, time, name.c_str());
          }
          add(std::move(t));
        } else if (type == SLOT_COLOR) {
          const int32_t frames = count(8);
          TimelinePtr t(skColorTimeline_create(frames));
          auto* ct = static_cast<skColorTimeline*>(t.get());
          ct->slotIndex = slot;
          for (int32_t f = 0; f < frames; ++f) {
            const float time = s_.readFloat();
            float c[4];
            readColor(s_, c);
            skColorTimeline_setFrame(ct, f, time, c[0], c[1], c[2], c[3]);
            // The last frame has no curve in the file; reading one would shift everything after
            // it.
            if (f < frames - 1) readCurve(s_, f, ct);
            ok();
          }
          add(std::move(t));
        } else {
          fail("Unknown slot timeline type: %d", type);
        }
      }
    }
  }

  void readBoneTimelines() {
    const int32_t bones = count(2);
    for (int32_t i = 0; i < bones; ++i) {
      const int32_t bone = index(data_->bones, "Timeline bone not found: %d");
      const int32_t timelines = count(2);
      for (int32_t j = 0; j < timelines; ++j) {
        const int type = s_.readByte();
        ok();
        TimelinePtr t;
        if (type == BONE_ROTATE) {
          // The count is read inside the call, so the stream now stands at the first frame.
          // Rotation needs two floats a frame, the other kinds three; curve bytes are left out
          // because a last frame has none.
          t.reset(skRotateTimeline_create(count(8)));
        } else if (type == BONE_SCALE) {
          t.reset(skScaleTimeline_create(count(12)));
        } else if (type == BONE_TRANSLATE) {
          t.reset(skTranslateTimeline_create(count(12)));
        } else {
          fail("Unknown bone timeline type: %d", type);
        }
        auto* bt = static_cast<skBaseTimeline*>(t.get());
        bt->boneIndex = bone;
        const int frames = skTimeline_getFrameCount(bt);
        // Translation is a length and takes the scale; the x and y of a scale timeline are factors
        // and stay as read.
        const float scale = type == BONE_TRANSLATE ? scale_ : 1;
        for (int f = 0; f < frames; ++f) {
          const float time = s_.readFloat();
          if (type == BONE_ROTATE) {
            skRotateTimeline_setFrame(bt, f, time, s_.readFloat());
          } else {
            const float x = s_.readFloat() * scale;
            const float y = s_.readFloat() * scale;
            // Scale timelines are filled through this setter too, since both kinds hold a time, an
            // x and a y.
            skTranslateTimeline_setFrame(bt, f, time, x, y);
          }
          if (f < frames - 1) readCurve(s_, f, bt);
          ok();
        }
        add(std::move(t));
      }
    }
  }

  void readIkTimelines() {
    const int32_t n = count(2);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t ik = index(data_->ikConstraints, "IK constraint not found: %d");
      const int32_t frames = count(3);
      TimelinePtr t(skIkConstraintTimeline_create(frames));
      auto* it = static_cast<skIkConstraintTimeline*>(t.get());
      it->ikConstraintIndex = ik;
      for (int32_t f = 0; f < frames; ++f) {
        // The bend byte comes first in a frame; 0 selects -1 and other values 1, as for the
        // constraint itself.
        const int bend = s_.readByte() != 0 ? 1 : -1;
        const float time = s_.readByte();
        const float mix = s_.readByte();
        skIkConstraintTimeline_setFrame(it, f, time, mix, bend);
        if (f < frames - 1) readCurve(s_, f, it);
        ok();
      }
      add(std::move(t));
    }
  }

  void readDeformTimelines() {
    const int32_t skins = count(2);
    std::vector<float> values, frame;
    for (int32_t i = 0; i < skins; ++i) {
      const skSkin* skin = data_->skins[index(data_->skins, "Deform skin not found: %d")];
      const int32_t slots = count(2);
      for (int32_t j = 0; j < slots; ++j) {
        const int32_t slot = index(data_->slots, "Deform slot not found: %d");
        const int32_t attachments = count(2);
        for (int32_t k = 0; k < attachments; ++k) {
          std::string name = s_.readString();
          const int32_t frames = count(5);
          const skAttachment* att = skSkin_getAttachment(skin, slot, name.c_str());
          // A name that the skin lacks is caught here as well, by the negative count, since att is
          // not tested separately.
          const int vertexCount = skFFD_vertexCount(att);
          if (vertexCount < 0) fail("Deform attachment not found: %s", name.c_str());
          // Charged before the timeline is created, because each frame stores values for the whole
          // vertex count however few the file lists.
          spend(frames, vertexCount);
          TimelinePtr t(skFFDTimeline_create(frames, vertexCount));
          auto* ft = static_cast<skFFDTimeline*>(t.get());
          ft->slotIndex = slot;
          ft->attachment = att;
          for (int32_t f = 0; f < frames; ++f) {
            const float time = s_.readFloat();
            const int32_t c = s_.readInt(true);
            int32_t start = 0;
            values.clear();
            // A frame lists only one run of values: c of them from position start. With c equal to
            // 0 the file holds no start, and the frame is built from an empty run.
            if (c != 0) {
              start = s_.readInt(true);
              // Four bytes per float; tested before resize so that a false count cannot ask for
              // more memory than the file's length accounts for.
              if (!s_.checkCount(c, 4)) failExhausted();
              values.resize(c);
              for (float& v : values) v = s_.readFloat();
            }
            ok();
            // Expands the run to a full frame and rejects one that does not fit the attachment;
            // start is not tested before this.
            if (!skFFD_buildFrame(att, start, values.data(), c, scale_, frame)) {
              fail("Deform values out of range: %s", name.c_str());
            }
            skFFDTimeline_setFrame(ft, f, time, frame.data());
            if (f < frames - 1) readCurve(s_, f, ft);
            ok();
          }
          add(std::move(t));
        }
      }
    }
  }

  // Adds a timeline even when there are no frames. A frame lists pairs of slot and offset, and
  // skDrawOrder_fromOffsets turns them into an order of all slots; it is also what rejects bad
  // pairs, as they are read here without a range test.
  void readDrawOrderTimeline() {
    const int32_t frames = count(5);
    const int slots = static_cast<int>(data_->slots.size());
    spend(frames, slots);
    TimelinePtr t(skDrawOrderTimeline_create(frames, slots));
    std::vector<std::pair<int, int>> offsets;
    std::vector<int> order;
    for (int32_t f = 0; f < frames; ++f) {
      const int32_t n = count(2);
      offsets.clear();
      for (int32_t i = 0; i < n; ++i) {
        const int32_t slot = s_.readInt(true);
        const int32_t offset = s_.readInt(true);
        offsets.emplace_back(slot, offset);
      }
      const float time = s_.readFloat();
      ok();
      if (!skDrawOrder_fromOffsets(slots, offsets, order)) {
        fail("Invalid draw order offsets in frame %d", f);
      }
      skDrawOrderTimeline_setFrame(static_cast<skDrawOrderTimeline*>(t.get()), f, time,
                                   order.data());
    }
    add(std::move(t));
  }

  void readEventTimeline() {
    const int32_t frames = count(10);
    TimelinePtr t(skEventTimeline_create(frames));
    for (int32_t f = 0; f < frames; ++f) {
      const float time = s_.readFloat();
      const skEventData* ed = data_->events[index(data_->events, "Event not found: %d")];
      // No ok() stands between creating the event and storing it, so a short file cannot make the
      // reader throw while e is held by nothing.
      skEvent* e = skEvent_create(ed);
      e->intValue = s_.readInt(false);
      e->floatValue = s_.readFloat();
      // A nonzero byte announces a text for this frame; otherwise the event's default text is
      // copied.
      e->stringValue = s_.readByte() != 0 ? s_.readString() : ed->stringValue;
      skEventTimeline_setFrame(static_cast<skEventTimeline*>(t.get()), f, time, e);
      ok();
    }
    add(std::move(t));
  }

  skSkeletonBinary* self_;
  Stream& s_;
  // Borrowed, like self_ and s_; the caller disposes it on failure.
  skSkeletonData* data_;
  float scale_;
  bool nonessential_ = false;
  long long expanded_ = 0;
  skAnimation* anim_ = nullptr;
  std::vector<skTimeline*> timelines_;
};

}  // namespace

// The loader stays the property of the caller: ownsLoader is not set here, so dispose leaves it
// alone.
skSkeletonBinary* skSkeletonBinary_createWithLoader(skAttachmentLoader* attachmentLoader) {
  auto* self = new skSkeletonBinary();
  self->attachmentLoader = attachmentLoader;
  return self;
}

// The loader is created here and the caller has no handle on it, so ownsLoader makes dispose free
// it.
skSkeletonBinary* skSkeletonBinary_create(const skAtlas* atlas) {
  skSkeletonBinary* self = skSkeletonBinary_createWithLoader(skAtlasAttachmentLoader_create(atlas));
  self->ownsLoader = 1;
  return self;
}

void skSkeletonBinary_dispose(skSkeletonBinary* self) {
  if (!self) return;
  if (self->ownsLoader) skAttachmentLoader_dispose(self->attachmentLoader);
  delete self;
}

// Returns null after a logged failure, with the partial skeleton disposed; on success the caller
// owns the result. Exceptions other than ReadFailed, such as a failed allocation, pass on to the
// caller after the same disposal.
skSkeletonData* skSkeletonBinary_readSkeletonData(skSkeletonBinary* self, Stream* stream) {
  std::unique_ptr<skSkeletonData, DataDeleter> data(skSkeletonData_create());
  try {
    Reader(self, *stream, data.get()).read();
  } catch (const ReadFailed&) {
    return nullptr;
  }
  return data.release();
}

// The stream lives only for this call, while the returned skeleton belongs to the caller. A null
// path is treated as an empty one.
skSkeletonData* skSkeletonBinary_readSkeletonDataFile(skSkeletonBinary* self, const char* path) {
  std::unique_ptr<Stream> stream = Stream::create(path ? path : "");
  // An empty stream would fail on its first read; name the file instead.
  if (stream->size() == 0) {
    cocos2d::log("Unable to read skeleton file: %s", path ? path : "");
    return nullptr;
  }
  return skSkeletonBinary_readSkeletonData(self, stream.get());
}
