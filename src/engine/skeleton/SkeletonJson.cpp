// Reads the JSON skeleton form with RapidJSON. Every value is type-checked before use and every
// name must resolve, so a bad file fails with one log line instead of building half a model.
#include "engine/skeleton/SkeletonJson.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>

#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>

#include "engine/FileUtils.h"
#include "engine/Log.h"
#include "engine/skeleton/MeshAttachment.h"

namespace {

using rapidjson::Value;

// Turns skeleton JSON text into a skSkeletonData model. The public read functions parse the bytes
// into a RapidJSON document and hand it to a Reader, which fills the data tables in dependency
// order, since later sections refer to earlier ones by name. Small typed accessors replace absent
// or mistyped values with defaults, while unresolved names and malformed structures go through
// fail, which logs and throws ReadFailed. The exception unwinds to
// skSkeletonJson_readSkeletonData, where the half-built model is disposed and null is returned.
struct ReadFailed {};

// The format attribute has the compiler check the arguments as it does for printf; noreturn tells
// it that code after a failing branch runs only with a valid value.
[[noreturn]] void fail(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void fail(const char* fmt, ...) {
  // A longer message is cut to 511 characters and the terminator by vsnprintf.
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  // The finished text can contain names from the file, so it is passed as an argument; a percent
  // sign in it would otherwise be taken for a conversion.
  cocos2d::log("%s", buf);
  throw ReadFailed{};
}

// Releases the model through the function that walks its tables; a plain delete would free the
// vectors but not the records they point to.
struct DataDeleter {
  void operator()(skSkeletonData* d) const { skSkeletonData_dispose(d); }
};
// Goes through skAttachment_dispose because the base has no virtual destructor and the concrete
// type has members of its own to destroy.
struct AttachmentDeleter {
  void operator()(skAttachment* a) const { skAttachment_dispose(a); }
};
// Guards a timeline while its frames are filled, so that a failure halfway disposes it; add then
// passes it to the animation.
struct TimelineDeleter {
  void operator()(skTimeline* t) const { skTimeline_dispose(t); }
};
using TimelinePtr = std::unique_ptr<skTimeline, TimelineDeleter>;

// Gives null for a missing key and also for a parent that is not an object, so the accessors built
// on it work on any value. FindMember itself requires an object.
const Value* member(const Value& obj, const char* key) {
  if (!obj.IsObject()) return nullptr;
  auto it = obj.FindMember(key);
  return it == obj.MemberEnd() ? nullptr : &it->value;
}

float num(const Value& obj, const char* key, float def) {
  const Value* v = member(obj, key);
  // IsNumber covers integers and decimals, and GetDouble converts both. A number written as a
  // string counts as mistyped and gives def.
  return v && v->IsNumber() ? static_cast<float>(v->GetDouble()) : def;
}

int integer(const Value& obj, const char* key, int def) {
  const Value* v = member(obj, key);
  if (!v) return def;
  if (v->IsInt()) return v->GetInt();
  if (v->IsNumber()) {
    double d = v->GetDouble();
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. Fractions are cut toward zero: 3.9 gives 3, while 3000000000 gives def.
    if (d > -2147483648.0 && d < 2147483648.0) return static_cast<int>(d);
  }
  return def;
}

bool boolean(const Value& obj, const char* key, bool def) {
  const Value* v = member(obj, key);
  return v && v->IsBool() ? v->GetBool() : def;
}

std::string text(const Value& obj, const char* key, const char* def = "") {
  const Value* v = member(obj, key);
  // The explicit length keeps a string whole even if it holds a NUL character.
  return v && v->IsString() ? std::string(v->GetString(), v->GetStringLength()) : def;
}

const Value& array(const Value& obj, const char* key) {
  // Static, so that the returned reference stays valid; callers can loop over the result without
  // testing for a missing array.
  static const Value kEmpty(rapidjson::kArrayType);
  const Value* v = member(obj, key);
  return v && v->IsArray() ? *v : kEmpty;
}

// The same fallback as array, for a value already in hand rather than one looked up by key.
const Value& asArray(const Value& v) {
  static const Value kEmpty(rapidjson::kArrayType);
  return v.IsArray() ? v : kEmpty;
}

const Value& asObject(const Value& v) {
  static const Value kEmpty(rapidjson::kObjectType);
  return v.IsObject() ? v : kEmpty;
}

const Value& object(const Value& obj, const char* key) {
  static const Value kEmpty(rapidjson::kObjectType);
  const Value* v = member(obj, key);
  return v && v->IsObject() ? *v : kEmpty;
}

std::vector<float> floats(const Value& obj, const char* key, float scale) {
  const Value& a = array(obj, key);
  std::vector<float> out;
  out.reserve(a.Size());
  for (const Value& v : a.GetArray()) {
    // A non-number becomes 0 instead of being dropped, so later values keep their positions. At
    // scale 0.5, the list 10, null, 4 gives 5, 0, 2.
    out.push_back(v.IsNumber() ? static_cast<float>(v.GetDouble()) * scale : 0.0f);
  }
  return out;
}

std::vector<int> ints(const Value& obj, const char* key) {
  const Value& a = array(obj, key);
  std::vector<int> out;
  out.reserve(a.Size());
  // Stricter than integer: RapidJSON reads 2.0 as a double, so it becomes 0 here and is not cut to
  // 2.
  for (const Value& v : a.GetArray()) out.push_back(v.IsInt() ? v.GetInt() : 0);
  return out;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "rrggbbaa"; anything else reads as white.
void color(const Value& obj, const char* key, float* rgba) {
  std::string s = text(obj, key);
  float out[4] = {1, 1, 1, 1};
  if (s.size() == 8) {
    for (int i = 0; i < 4; ++i) {
      int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
      if (hi < 0 || lo < 0) {
        // One bad digit also discards the channels already decoded: ff00zz80 gives 1, 1, 1, 1 and
        // not a mix of file values and defaults.
        out[0] = out[1] = out[2] = out[3] = 1;
        break;
      }
      // Two digits make 0 to 255; 80 is 8 * 16 + 0 = 128, or about 0.502.
      out[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
  }
  // Callers that fill a record pass the address of its r, so r, g, b and a must stay adjacent and
  // in this order there.
  for (int i = 0; i < 4; ++i) rgba[i] = out[i];
}

// Applies a frame's optional curve: the word stepped or an array of exactly four values. With no
// curve, another string or another array length, the timeline is left as it was.
void curve(const Value& frame, skCurveTimeline* t, int frameIndex) {
  const Value* c = member(frame, "curve");
  if (!c) return;
  if (c->IsString() && std::string_view(c->GetString()) == "stepped") {
    skCurveTimeline_setStepped(t, frameIndex);
  } else if (c->IsArray() && c->Size() == 4) {
    float v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = (*c)[i].IsNumber() ? static_cast<float>((*c)[i].GetDouble()) : 0;
    skCurveTimeline_setCurve(t, frameIndex, v[0], v[1], v[2], v[3]);
  }
}

// Makes one pass over one document. It borrows both the JSON settings and the data, and the caller
// keeps ownership of them. Bones, slots, constraints, skins, events and animations enter their
// table right after creation, so disposing the data also releases a record whose reading failed
// later.
class Reader {
 public:
  Reader(skSkeletonJson* json, skSkeletonData* data)
      : json_(json), data_(data), scale_(json->scale) {}

  void read(const Value& root) {
    if (!root.IsObject()) fail("Invalid skeleton JSON: not an object");
    const Value& skel = object(root, "skeleton");
    data_->hash = text(skel, "hash");
    data_->version = text(skel, "version");
    data_->width = num(skel, "width", 0);
    data_->height = num(skel, "height", 0);
    readBones(array(root, "bones"));
    readIk(array(root, "ik"));
    readSlots(array(root, "slots"));
    // Skins need the slots for their keys and the complete bone list for checking skinned-mesh
    // influences. Animations come last because deform timelines look up finished attachments.
    readSkins(object(root, "skins"));
    readEvents(object(root, "events"));
    for (const auto& m : object(root, "animations").GetObject())
      readAnimation(m.name.GetString(), m.value);
  }

 private:
  // Returns a valid index or throws, so callers use the result on data_->bones unchecked. The what
  // argument tells the log line which role the bone had.
  int boneIndex(const std::string& name, const char* what) {
    int i = skSkeletonData_findBoneIndex(data_, name.c_str());
    if (i < 0) fail("%s not found: %s", what, name.c_str());
    return i;
  }

  int slotIndex(const std::string& name) {
    int i = skSkeletonData_findSlotIndex(data_, name.c_str());
    if (i < 0) fail("Slot not found: %s", name.c_str());
    return i;
  }

  void readBones(const Value& bones) {
    for (const Value& b : bones.GetArray()) {
      std::string parentName = text(b, "parent");
      skBoneData* parent = nullptr;
      // Searches the bones read so far, so a parent must be listed before its children and a name
      // that appears only later fails. skSkeleton_create relies on the same order when it links
      // parents.
      if (!parentName.empty()) parent = data_->bones[boneIndex(parentName, "Parent bone")];
      skBoneData* bone = skBoneData_create(text(b, "name").c_str(), parent);
      data_->bones.push_back(bone);
      // Positions and length are multiplied by scale_; scale factors and rotation are not, as they
      // are not distances.
      bone->x = num(b, "x", 0) * scale_;
      bone->y = num(b, "y", 0) * scale_;
      bone->scaleX = num(b, "scaleX", 1);
      bone->scaleY = num(b, "scaleY", 1);
      bone->rotation = num(b, "rotation", 0);
      bone->length = num(b, "length", 0) * scale_;
      bone->flipX = boolean(b, "flipX", false);
      bone->flipY = boolean(b, "flipY", false);
      bone->inheritScale = boolean(b, "inheritScale", true);
      bone->inheritRotation = boolean(b, "inheritRotation", true);
    }
  }

  void readIk(const Value& list) {
    for (const Value& k : list.GetArray()) {
      skIkConstraintData* ik = skIkConstraintData_create(text(k, "name").c_str());
      data_->ikConstraints.push_back(ik);
      for (const Value& b : array(k, "bones").GetArray()) {
        std::string name = b.IsString() ? b.GetString() : "";
        // The constraint borrows records owned by the bones table; disposing it does not release
        // them.
        ik->bones.push_back(data_->bones[boneIndex(name, "IK bone")]);
      }
      ik->target = data_->bones[boneIndex(text(k, "target"), "Target bone")];
      ik->mix = num(k, "mix", 1);
      // The flag is stored as a sign, 1 or -1; an absent flag gives 1.
      ik->bendDirection = boolean(k, "bendPositive", true) ? 1 : -1;
    }
  }

  void readSlots(const Value& list) {
    for (const Value& s : list.GetArray()) {
      // Resolved before the slot is created, so a missing bone leaves nothing to release.
      const skBoneData* bone = data_->bones[boneIndex(text(s, "bone"), "Slot bone")];
      skSlotData* slot = skSlotData_create(text(s, "name").c_str(), bone);
      data_->slots.push_back(slot);
      color(s, "color", &slot->r);
      std::string attachment = text(s, "attachment");
      if (!attachment.empty()) skSlotData_setAttachmentName(slot, attachment.c_str());
      slot->additiveBlending = integer(s, "additive", 0);
    }
  }

  void readSkins(const Value& skins) {
    const Value* def = member(skins, "default");
    // An empty skin fails as in the binary form, which cannot express one.
    if (!def || !def->IsObject() || def->MemberCount() == 0)
      fail("defaultSkin not found!!!!!!!!!!!");
    // Read ahead of the loop so that it becomes skins[0] wherever it stands in the file; the loop
    // then skips it.
    readSkin("default", *def);
    data_->defaultSkin = data_->skins[0];
    for (const auto& m : skins.GetObject()) {
      if (std::string_view(m.name.GetString()) == "default") continue;
      if (!m.value.IsObject() || m.value.MemberCount() == 0)
        fail("Skin not found: %s", m.name.GetString());
      readSkin(m.name.GetString(), m.value);
    }
  }

  void readSkin(const char* name, const Value& slots) {
    skSkin* skin = skSkin_create(name);
    data_->skins.push_back(skin);
    for (const auto& s : slots.GetObject()) {
      int slot = slotIndex(s.name.GetString());
      for (const auto& a : asObject(s.value).GetObject()) {
        skAttachment* att = readAttachment(skin, a.name.GetString(), a.value);
        // When the loader makes no attachment, the entry is left out and reading goes on. The key
        // is the placeholder from the file, not the attachment's own name, so slots and deform
        // timelines must use the placeholder.
        if (att) skSkin_addAttachment(skin, slot, a.name.GetString(), att);
      }
    }
  }

  skAttachment* readAttachment(skSkin* skin, const char* placeholder, const Value& map) {
    // The defaults form a chain: name falls back to the placeholder and path to name. A
    // placeholder head with neither key asks the loader for head; with only the name parts/head,
    // it asks for parts/head.
    std::string name = text(map, "name", placeholder);
    std::string type = text(map, "type", "region");
    std::string path = text(map, "path", name.c_str());
    if (type == "boundingbox") {
      // Built directly, without the loader, because it needs no image.
      skBoundingBoxAttachment* box = skBoundingBoxAttachment_create(name.c_str());
      box->vertices = floats(map, "vertices", scale_);
      return box;
    }
    skAttachmentType kind;
    if (type == "region") {
      kind = SK_ATTACHMENT_REGION;
    } else if (type == "mesh") {
      kind = SK_ATTACHMENT_MESH;
    } else if (type == "skinnedmesh") {
      kind = SK_ATTACHMENT_SKINNED_MESH;
    } else {
      fail("Unknown attachment type: %s", type.c_str());
    }
    // Held by the smart pointer because the skinned-mesh branch can still fail; the release at the
    // end passes ownership to readSkin.
    std::unique_ptr<skAttachment, AttachmentDeleter> att(skAttachmentLoader_newAttachment(
        json_->attachmentLoader, skin, kind, name.c_str(), path.c_str()));
    if (!att) return nullptr;
    if (kind == SK_ATTACHMENT_REGION) {
      auto* r = static_cast<skRegionAttachment*>(att.get());
      r->path = path;
      r->x = num(map, "x", 0) * scale_;
      r->y = num(map, "y", 0) * scale_;
      r->scaleX = num(map, "scaleX", 1);
      r->scaleY = num(map, "scaleY", 1);
      r->rotation = num(map, "rotation", 0);
      // A region without a size counts as 32 by 32 before scaling.
      r->width = num(map, "width", 32) * scale_;
      r->height = num(map, "height", 32) * scale_;
      color(map, "color", &r->r);
      // Must come after position, scale, rotation and size, since the corner offsets are computed
      // from them.
      skRegionAttachment_updateOffset(r);
    } else if (kind == SK_ATTACHMENT_MESH) {
      auto* m = static_cast<skMeshAttachment*>(att.get());
      m->path = path;
      m->vertices = floats(map, "vertices", scale_);
      m->triangles = ints(map, "triangles");
      m->regionUVs = floats(map, "uvs", 1);
      // Both vertices and uvCount must be set before updateUVs: the first gives the size of uvs,
      // the second limits how many values are mapped.
      m->uvCount = static_cast<int>(m->regionUVs.size());
      skMeshAttachment_updateUVs(m);
      color(map, "color", &m->r);
      m->hullLength = integer(map, "hull", 0);
      m->edges = ints(map, "edges");
      m->width = num(map, "width", 0) * scale_;
      m->height = num(map, "height", 0) * scale_;
    } else {
      auto* m = static_cast<skSkinnedMeshAttachment*>(att.get());
      m->path = path;
      // Read unscaled, because the list mixes bone counts, bone indexes and weights with
      // coordinates. The values 1, 0, 10, 20, 1 at scale 0.5 describe one influence of bone 0 at
      // 5, 10 with weight 1; only x and y may be scaled.
      std::vector<float> raw = floats(map, "vertices", 1);
      if (!skSkinnedMeshAttachment_setVertices(m, raw.data(), static_cast<int>(raw.size()), scale_,
                                               static_cast<int>(data_->bones.size()))) {
        fail("Invalid skinned mesh vertices: %s", name.c_str());
      }
      m->triangles = ints(map, "triangles");
      m->regionUVs = floats(map, "uvs", 1);
      skSkinnedMeshAttachment_updateUVs(m);
      color(map, "color", &m->r);
      // Stored as a value count, like the binary form.
      const int hull = integer(map, "hull", 0);
      // Keeps the doubling below within int: the largest accepted hull, 1073741823, becomes
      // 2147483646.
      if (hull < 0 || hull > std::numeric_limits<int>::max() / 2) {
        fail("Invalid skinned mesh hull: %s", name.c_str());
      }
      m->hullLength = hull * 2;
      m->edges = ints(map, "edges");
      m->width = num(map, "width", 0) * scale_;
      m->height = num(map, "height", 0) * scale_;
    }
    return att.release();
  }

  void readEvents(const Value& events) {
    for (const auto& m : events.GetObject()) {
      skEventData* e = skEventData_create(m.name.GetString());
      data_->events.push_back(e);
      e->intValue = integer(m.value, "int", 0);
      e->floatValue = num(m.value, "float", 0);
      e->stringValue = text(m.value, "string");
    }
  }

  // Takes over the timeline and extends the animation's duration to its last frame. Only that
  // frame's time is looked at, so frames are expected in time order. With last frames at 0.5 and
  // 1.2, the duration is 1.2; an empty timeline is added without changing it.
  void add(skAnimation* anim, TimelinePtr t) {
    int n = skTimeline_getFrameCount(t.get());
    if (n > 0) {
      float last = skTimeline_getFrameTime(t.get(), n - 1);
      if (last > anim->duration) anim->duration = last;
    }
    anim->timelines.push_back(t.release());
  }

  void readAnimation(const char* name, const Value& map) {
    skAnimation* anim = skAnimation_create(name);
    data_->animations.push_back(anim);
    // A starting capacity that avoids regrowth, not a limit; the unused part is given back at the
    // end.
    anim->timelines.reserve(200);
    for (const auto& s : object(map, "slots").GetObject()) {
      int slot = slotIndex(s.name.GetString());
      for (const auto& tl : asObject(s.value).GetObject()) {
        std::string_view kind = tl.name.GetString();
        // A value that is not an array counts as zero frames and gives an empty timeline, whereas
        // an unknown kind fails.
        const auto frames = asArray(tl.value).GetArray();
        int n = static_cast<int>(frames.Size());
        if (kind == "attachment") {
          TimelinePtr t(skAttachmentTimeline_create(n));
          auto* at = static_cast<skAttachmentTimeline*>(t.get());
          at->slotIndex = slot;
          for (int i = 0; i < n; ++i) {
            skAttachmentTimeline_setFrame(at, i, num(frames[i], "time", 0),
                                          text(frames[i], "name").c_str());
          }
          add(anim, std::move(t));
        } else if (kind == "color") {
          TimelinePtr t(skColorTimeline_create(n));
          auto* ct = static_cast<skColorTimeline*>(t.get());
          ct->slotIndex = slot;
          for (int i = 0; i < n; ++i) {
            float c[4];
            color(frames[i], "color", c);
            skColorTimeline_setFrame(ct, i, num(frames[i], "time", 0), c[0], c[1], c[2], c[3]);
            // A curve belongs to the stretch between a frame and the next one, so the last frame
            // has none to set.
            if (i < n - 1) curve(frames[i], ct, i);
          }
          add(anim, std::move(t));
        } else {
          fail("Unknown slot timeline type: %s", tl.name.GetString());
        }
      }
    }
    for (const auto& b : object(map, "bones").GetObject()) {
      int bone = boneIndex(b.name.GetString(), "Timeline bone");
      for (const auto& tl : asObject(b.value).GetObject()) {
        std::string_view kind = tl.name.GetString();
        const auto frames = asArray(tl.value).GetArray();
        int n = static_cast<int>(frames.Size());
        TimelinePtr t;
        if (kind == "rotate") {
          t.reset(skRotateTimeline_create(n));
        } else if (kind == "translate") {
          t.reset(skTranslateTimeline_create(n));
        } else if (kind == "scale") {
          t.reset(skScaleTimeline_create(n));
        } else {
          fail("Unknown bone timeline type: %s", tl.name.GetString());
        }
        auto* bt = static_cast<skBaseTimeline*>(t.get());
        bt->boneIndex = bone;
        // Only translation is a distance; for scale frames s is 1, so the factors are kept as
        // written.
        const float s = kind == "translate" ? scale_ : 1;
        for (int i = 0; i < n; ++i) {
          const Value& f = frames[i];
          if (kind == "rotate") {
            skRotateTimeline_setFrame(bt, i, num(f, "time", 0), num(f, "angle", 0));
          } else {
            // Translate and scale frames both carry an x, y pair and share this setter.
            skTranslateTimeline_setFrame(bt, i, num(f, "time", 0), num(f, "x", 0) * s,
                                         num(f, "y", 0) * s);
          }
          if (i < n - 1) curve(f, bt, i);
        }
        add(anim, std::move(t));
      }
    }
    for (const auto& k : object(map, "ik").GetObject()) {
      int ik = skSkeletonData_findIkConstraintIndex(data_, k.name.GetString());
      if (ik < 0) fail("IK constraint not found: %s", k.name.GetString());
      const auto frames = asArray(k.value).GetArray();
      int n = static_cast<int>(frames.Size());
      TimelinePtr t(skIkConstraintTimeline_create(n));
      auto* it = static_cast<skIkConstraintTimeline*>(t.get());
      it->ikConstraintIndex = ik;
      for (int i = 0; i < n; ++i) {
        skIkConstraintTimeline_setFrame(it, i, num(frames[i], "time", 0), num(frames[i], "mix", 1),
                                        boolean(frames[i], "bendPositive", true) ? 1 : -1);
        if (i < n - 1) curve(frames[i], it, i);
      }
      add(anim, std::move(t));
    }
    for (const auto& sk : object(map, "ffd").GetObject()) {
      int skinIndex = skSkeletonData_findSkinIndex(data_, sk.name.GetString());
      if (skinIndex < 0) fail("Skin not found: %s", sk.name.GetString());
      // Deform keys are looked up in this skin alone, without the fallback to the default skin
      // that skSkeleton_getAttachmentForSlotIndex has.
      const skSkin* skin = data_->skins[skinIndex];
      for (const auto& s : asObject(sk.value).GetObject()) {
        int slot = slotIndex(s.name.GetString());
        for (const auto& a : asObject(s.value).GetObject()) {
          const skAttachment* att = skSkin_getAttachment(skin, slot, a.name.GetString());
          int count = skFFD_vertexCount(att);
          // The count sizes the timeline's frames, so a negative one must stop the read before the
          // timeline is created.
          if (count < 0) fail("Deform attachment not found: %s", a.name.GetString());
          const auto frames = asArray(a.value).GetArray();
          int n = static_cast<int>(frames.Size());
          TimelinePtr t(skFFDTimeline_create(n, count));
          auto* ft = static_cast<skFFDTimeline*>(t.get());
          ft->slotIndex = slot;
          // Borrowed from the skin, which keeps ownership.
          ft->attachment = att;
          std::vector<float> frame;
          for (int i = 0; i < n; ++i) {
            // Read with scale 1, as scale_ is handed to skFFD_buildFrame instead.
            std::vector<float> values = floats(frames[i], "vertices", 1);
            if (!skFFD_buildFrame(att, integer(frames[i], "offset", 0), values.data(),
                                  static_cast<long long>(values.size()), scale_, frame)) {
              fail("Deform values out of range: %s", a.name.GetString());
            }
            skFFDTimeline_setFrame(ft, i, num(frames[i], "time", 0), frame.data());
            if (i < n - 1) curve(frames[i], ft, i);
          }
          add(anim, std::move(t));
        }
      }
    }
    // Without this key no timeline is made, while an empty array still adds one without frames.
    if (const Value* dr = member(map, "drawOrder"); dr && dr->IsArray()) {
      int n = static_cast<int>(dr->Size());
      int slots = static_cast<int>(data_->slots.size());
      TimelinePtr t(skDrawOrderTimeline_create(n, slots));
      std::vector<std::pair<int, int>> offsets;
      std::vector<int> order;
      for (int i = 0; i < n; ++i) {
        const Value& f = (*dr)[i];
        // The vector is reused between keys, so pairs from the previous key must not carry over.
        offsets.clear();
        for (const Value& o : array(f, "offsets").GetArray()) {
          offsets.emplace_back(slotIndex(text(o, "slot")), integer(o, "offset", 0));
        }
        // The file gives only slot and offset pairs; this builds the order array for the frame,
        // and a false result ends the read.
        if (!skDrawOrder_fromOffsets(slots, offsets, order)) fail("Invalid draw order offsets");
        skDrawOrderTimeline_setFrame(static_cast<skDrawOrderTimeline*>(t.get()), i,
                                     num(f, "time", 0), order.data());
      }
      add(anim, std::move(t));
    }
    if (const Value* ev = member(map, "events"); ev && ev->IsArray()) {
      int n = static_cast<int>(ev->Size());
      TimelinePtr t(skEventTimeline_create(n));
      for (int i = 0; i < n; ++i) {
        const Value& f = (*ev)[i];
        std::string name = text(f, "name");
        int index = skSkeletonData_findEventIndex(data_, name.c_str());
        if (index < 0) fail("Event not found: %s", name.c_str());
        const skEventData* ed = data_->events[index];
        skEvent* e = skEvent_create(ed);
        // Values missing from the key come from the event's own data: with a data int of 5, a key
        // without int fires with 5 and a key with int 0 fires with 0.
        e->intValue = integer(f, "int", ed->intValue);
        e->floatValue = num(f, "float", ed->floatValue);
        e->stringValue = text(f, "string", ed->stringValue.c_str());
        skEventTimeline_setFrame(static_cast<skEventTimeline*>(t.get()), i, num(f, "time", 0), e);
      }
      add(anim, std::move(t));
    }
    anim->timelines.shrink_to_fit();
  }

  skSkeletonJson* json_;
  skSkeletonData* data_;
  float scale_;
};

}  // namespace

// The loader is only stored here; skSkeletonJson_create is what marks it as owned.
skSkeletonJson* skSkeletonJson_createWithLoader(skAttachmentLoader* attachmentLoader) {
  auto* self = new skSkeletonJson();
  self->attachmentLoader = attachmentLoader;
  return self;
}

skSkeletonJson* skSkeletonJson_create(const skAtlas* atlas) {
  skSkeletonJson* self = skSkeletonJson_createWithLoader(skAtlasAttachmentLoader_create(atlas));
  // The loader was created for this reader alone and the caller never sees it, so
  // skSkeletonJson_dispose has to release it.
  self->ownsLoader = 1;
  return self;
}

void skSkeletonJson_dispose(skSkeletonJson* self) {
  if (!self) return;
  if (self->ownsLoader) skAttachmentLoader_dispose(self->attachmentLoader);
  delete self;
}

skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json,
                                                size_t length) {
  rapidjson::Document doc;
  // Iterative parsing: nesting depth cannot exhaust the native stack. The stream reads a NUL
  // byte as the end of the text, so a text that goes on after one has a trailing byte.
  rapidjson::MemoryStream stream(json, length);
  doc.ParseStream<rapidjson::kParseIterativeFlag>(stream);
  if (doc.HasParseError() || stream.Tell() != length) {
    bool parsed = !doc.HasParseError();
    cocos2d::log("Invalid skeleton JSON: %s (offset %zu)",
                 rapidjson::GetParseError_En(parsed ? rapidjson::kParseErrorDocumentRootNotSingular
                                                    : doc.GetParseError()),
                 parsed ? stream.Tell() : doc.GetErrorOffset());
    return nullptr;
  }
  std::unique_ptr<skSkeletonData, DataDeleter> data(skSkeletonData_create());
  try {
    Reader(self, data.get()).read(doc);
  } catch (const ReadFailed&) {
    return nullptr;
  }
  return data.release();
}

skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path) {
  std::string bytes = cocos2d::FileUtils::getInstance()->getDataFromFile(path ? path : "");
  // An empty file and one that cannot be read are treated alike. A null path is looked up as an
  // empty one.
  if (bytes.empty()) {
    cocos2d::log("Unable to read skeleton file: %s", path ? path : "");
    return nullptr;
  }
  return skSkeletonJson_readSkeletonData(self, bytes.data(), bytes.size());
}
