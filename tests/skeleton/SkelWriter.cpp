// Test-only skeleton writers. The binary writer mirrors the file layout field by field; the JSON
// writer emits the same description in the text reader's form.
#include "skeleton/SkelWriter.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>
#include <cstring>

#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/MeshAttachment.h"

namespace skelw {

// Turns one in-memory skeleton description into a big-endian binary stream, a JSON document and a
// text atlas, and also builds a sample description and an attachment loader. The binary path
// chains primitive appends on a byte buffer and refers to bones, slots, skins and events by index;
// the JSON path resolves the same indices to names through the skeleton's own lists. Indices are
// used unchecked, so they must be in range before a description is written. Field order in the
// binary path is the format itself, while the JSON path labels its values with keys. A new field
// therefore has to be placed with care in the first and merely named in the second.
Bytes& Bytes::byte(int v) {
  s_.push_back(static_cast<char>(v & 0xFF));
  return *this;
}

// Sends the high byte first and relies on byte() to drop the upper bits, so 258 becomes 01 02.
Bytes& Bytes::i16(int v) {
  return byte(v >> 8).byte(v);
}

// The shifts work on the unsigned value, so the result is big-endian whatever the host's byte
// order, and a negative number keeps its two's complement bits.
Bytes& Bytes::i32(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return byte(u >> 24).byte(u >> 16).byte(u >> 8).byte(u);
}

// Copies the bit pattern with memcpy because reading a float through an integer pointer is
// undefined. 1.0f is 0x3F800000 and comes out as 3F 80 00 00.
Bytes& Bytes::f32(float v) {
  uint32_t u;
  std::memcpy(&u, &v, 4);
  return i32(static_cast<int32_t>(u));
}

// Writes seven bits at a time, low group first, with the top bit meaning that another byte
// follows. 300 gives AC 02. The loop stops after four bytes, which leaves at most four bits for
// the fifth, so a negative value takes five bytes: -1 gives FF FF FF FF 0F.
Bytes& Bytes::varint(int32_t v) {
  auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4 && u >= 0x80; ++i) {
    byte(static_cast<int>((u & 0x7F) | 0x80));
    u >>= 7;
  }
  return byte(static_cast<int>(u));
}

// Folds the sign into the lowest bit so that small negative numbers stay short: 3 becomes 6, -1
// becomes 1 and -7 becomes 13. The subtraction yields all ones for a negative input and zero
// otherwise, and unsigned arithmetic keeps the shift well defined.
Bytes& Bytes::zvarint(int32_t v) {
  const auto u = static_cast<uint32_t>(v);
  return varint(static_cast<int32_t>((u << 1) ^ (0u - (u >> 31))));
}

Bytes& Bytes::text(const std::string& s) {
  // The count is in characters, plus one; multi-byte characters count once.
  int32_t chars = 0;
  // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. A lone two-byte
  // character thus gets count 2 (one plus one) followed by its two bytes; an empty string is the
  // single byte 0.
  for (unsigned char c : s) chars += (c & 0xC0) != 0x80;
  varint(s.empty() ? 0 : chars + 1);
  s_ += s;
  return *this;
}

// Appends bytes verbatim with no length prefix, each cut to its low eight bits.
Bytes& Bytes::raw(std::initializer_list<int> bytes) {
  for (int b : bytes) byte(b);
  return *this;
}

namespace {

// Takes one byte for linear and stepped, and 17 for bezier, whose four floats follow the type.
// Callers leave the curve out after a timeline's last frame, since there is no next frame to ease
// towards.
void curve(Bytes& b, const Curve& c) {
  b.byte(c.type);
  if (c.type == 2) b.f32(c.c[0]).f32(c.c[1]).f32(c.c[2]).f32(c.c[3]);
}

// The layout depends on the type byte, so the branches must keep their order: a bounding box ends
// after its vertices and has no path, a region ends after its colour, and both mesh kinds share
// the rest.
void attachment(Bytes& b, const Attachment& a, bool nonessential) {
  b.text(a.name).byte(a.type);
  if (a.type == 1) {
    b.varint(static_cast<int32_t>(a.vertices.size()));
    for (float v : a.vertices) b.f32(v);
    return;
  }
  b.text(a.path);
  if (a.type == 0) {
    b.f32(a.x).f32(a.y).f32(a.scaleX).f32(a.scaleY).f32(a.rotation).f32(a.width).f32(a.height);
    b.i32(static_cast<int32_t>(a.color));
    return;
  }
  b.varint(static_cast<int32_t>(a.uvs.size()));
  for (float v : a.uvs) b.f32(v);
  // Triangle indices are fixed two-byte values, unlike the varint edges further down, so an index
  // must fit in 16 bits.
  b.varint(static_cast<int32_t>(a.triangles.size()));
  for (int t : a.triangles) b.i16(t);
  // The count is the number of floats, not of vertices. A skinned mesh with four vertices of nine
  // floats each writes 36.
  b.varint(static_cast<int32_t>(a.vertices.size()));
  for (float v : a.vertices) b.f32(v);
  b.i32(static_cast<int32_t>(a.color)).varint(a.hull);
  if (nonessential) {
    b.varint(static_cast<int32_t>(a.edges.size()));
    for (int e : a.edges) b.varint(e);
    b.f32(a.meshWidth).f32(a.meshHeight);
  }
}

// Shared by the default skin and the named ones, so it leaves the skin's name to the caller. The
// placeholder goes before the attachment's own name, which may be empty.
void skinSlots(Bytes& b, const Skin& skin, bool nonessential) {
  b.varint(static_cast<int32_t>(skin.slots.size()));
  for (const SkinSlot& s : skin.slots) {
    b.varint(s.slot).varint(static_cast<int32_t>(s.attachments.size()));
    for (const Attachment& a : s.attachments) {
      b.text(a.placeholder);
      attachment(b, a, nonessential);
    }
  }
}

}  // namespace

// Emits the sections in a fixed order, each led by its count, so an empty list still costs one
// zero byte. Nothing marks where a section begins, so a value added or dropped here shifts all
// that follows it.
std::string writeBinary(const Skeleton& s) {
  Bytes b;
  // The nonessential byte must come before the data it governs: the images path, the bone colours
  // and the mesh edges and size are present just when it is 1.
  b.text(s.hash).text(s.version).f32(s.width).f32(s.height).byte(s.nonessential);
  if (s.nonessential) b.text(s.images);
  b.varint(static_cast<int32_t>(s.bones.size()));
  for (const Bone& bone : s.bones) {
    // The parent is shifted by one so that a root, -1, is written as 0 and a child of bone 0 as 1.
    b.text(bone.name).varint(bone.parent + 1);
    b.f32(bone.x).f32(bone.y).f32(bone.scaleX).f32(bone.scaleY).f32(bone.rotation).f32(bone.length);
    b.byte(bone.flipX).byte(bone.flipY).byte(bone.inheritScale).byte(bone.inheritRotation);
    if (s.nonessential) b.i32(static_cast<int32_t>(bone.color));
  }
  b.varint(static_cast<int32_t>(s.ik.size()));
  for (const Ik& k : s.ik) {
    b.text(k.name).varint(static_cast<int32_t>(k.bones.size()));
    for (int i : k.bones) b.varint(i);
    b.varint(k.target).f32(k.mix).byte(k.bend);
  }
  b.varint(static_cast<int32_t>(s.slots.size()));
  for (const Slot& slot : s.slots) {
    b.text(slot.name).varint(slot.bone).i32(static_cast<int32_t>(slot.color));
    b.text(slot.attachment).varint(slot.additive);
  }
  // The default skin is written without a name and stands outside the skin count that follows.
  skinSlots(b, s.defaultSkin, s.nonessential);
  b.varint(static_cast<int32_t>(s.skins.size()));
  for (const Skin& skin : s.skins) {
    b.text(skin.name);
    skinSlots(b, skin, s.nonessential);
  }
  b.varint(static_cast<int32_t>(s.events.size()));
  // Event integers may be negative, hence the zig-zag form; the indices and counts around them use
  // the plain one.
  for (const Event& e : s.events)
    b.text(e.name).zvarint(e.intValue).f32(e.floatValue).text(e.stringValue);
  b.varint(static_cast<int32_t>(s.animations.size()));
  for (const Animation& a : s.animations) {
    b.text(a.name);
    b.varint(static_cast<int32_t>(a.slots.size()));
    for (const SlotTimelines& st : a.slots) {
      b.varint(st.slot).varint(static_cast<int32_t>(st.timelines.size()));
      for (const Timeline& t : st.timelines) {
        b.byte(t.type).varint(static_cast<int32_t>(t.frames.size()));
        for (size_t i = 0; i < t.frames.size(); ++i) {
          const Frame& f = t.frames[i];
          if (t.type == 3) {
            b.f32(f.time).text(f.name);
          } else {
            b.f32(f.time).i32(static_cast<int32_t>(f.color));
            // The last frame carries no curve. Writing one would make its type byte read as the
            // start of the next timeline.
            if (i + 1 < t.frames.size()) curve(b, f.curve);
          }
        }
      }
    }
    b.varint(static_cast<int32_t>(a.bones.size()));
    for (const BoneTimelines& bt : a.bones) {
      b.varint(bt.bone).varint(static_cast<int32_t>(bt.timelines.size()));
      for (const Timeline& t : bt.timelines) {
        b.byte(t.type).varint(static_cast<int32_t>(t.frames.size()));
        for (size_t i = 0; i < t.frames.size(); ++i) {
          const Frame& f = t.frames[i];
          b.f32(f.time).f32(f.x);
          // Rotation has a single value per frame, the angle in x; the other two kinds add y.
          if (t.type != 1) b.f32(f.y);
          if (i + 1 < t.frames.size()) curve(b, f.curve);
        }
      }
    }
    b.varint(static_cast<int32_t>(a.ik.size()));
    for (const IkTimeline& it : a.ik) {
      b.varint(it.ik).varint(static_cast<int32_t>(it.frames.size()));
      for (size_t i = 0; i < it.frames.size(); ++i) {
        const Frame& f = it.frames[i];
        // Time and mix are single bytes here, not floats, so they can hold just whole numbers from
        // 0 to 255.
        b.byte(f.bend).byte(f.ikTime).byte(f.mix);
        if (i + 1 < it.frames.size()) curve(b, f.curve);
      }
    }
    b.varint(static_cast<int32_t>(a.ffd.size()));
    for (const FfdSkin& fs : a.ffd) {
      b.varint(fs.skin).varint(static_cast<int32_t>(fs.slots.size()));
      for (const FfdSlot& sl : fs.slots) {
        b.varint(sl.slot).varint(static_cast<int32_t>(sl.attachments.size()));
        for (const FfdAttachment& fa : sl.attachments) {
          b.text(fa.name).varint(static_cast<int32_t>(fa.frames.size()));
          for (size_t i = 0; i < fa.frames.size(); ++i) {
            const Frame& f = fa.frames[i];
            b.f32(f.time).varint(static_cast<int32_t>(f.values.size()));
            // A frame with no deform values ends at its zero count; the start offset appears only
            // when values follow.
            if (!f.values.empty()) {
              b.varint(f.start);
              for (float v : f.values) b.f32(v);
            }
            if (i + 1 < fa.frames.size()) curve(b, f.curve);
          }
        }
      }
    }
    b.varint(static_cast<int32_t>(a.drawOrder.size()));
    for (const Frame& f : a.drawOrder) {
      // Here the offsets come before the time, the reverse of the other timed frames. Offsets use
      // the plain varint, so -2 takes five bytes: FE FF FF FF 0F.
      b.varint(static_cast<int32_t>(f.offsets.size()));
      for (auto [slot, offset] : f.offsets) b.varint(slot).varint(offset);
      b.f32(f.time);
    }
    b.varint(static_cast<int32_t>(a.events.size()));
    for (const Frame& f : a.events) {
      // The flag byte tells whether a string follows, which keeps an event without its own string
      // distinct from one whose string is empty.
      b.f32(f.time).varint(f.event).zvarint(f.intValue).f32(f.floatValue).byte(f.hasString);
      if (f.hasString) b.text(f.stringValue);
    }
  }
  return b.str();
}

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Pads to eight digits so that leading zeros survive: 0xFF becomes 000000ff. The buffer holds
// those eight plus the terminator.
std::string hex(uint32_t c) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08x", c);
  return buf;
}

// Thin key-and-value helpers over a writer owned by the caller, which must outlive this object.
// Callers mix these helpers with direct writer calls on the same stream, so a bare key() has to be
// followed by exactly one value, array or object.
class Json {
 public:
  explicit Json(JsonWriter& w) : w_(w) {}
  void key(const char* k) { w_.Key(k); }
  void str(const char* k, const std::string& v) {
    key(k);
    w_.String(v.c_str(), static_cast<rapidjson::SizeType>(v.size()));
  }
  // Written as the float's exact double, so a reader gets the very same float back.
  void num(const char* k, float v) {
    key(k);
    w_.Double(static_cast<double>(v));
  }
  void integer(const char* k, int v) {
    key(k);
    w_.Int(v);
  }
  void boolean(const char* k, bool v) {
    key(k);
    w_.Bool(v);
  }
  void floats(const char* k, const std::vector<float>& v) {
    key(k);
    w_.StartArray();
    for (float f : v) w_.Double(static_cast<double>(f));
    w_.EndArray();
  }
  void ints(const char* k, const std::vector<int>& v) {
    key(k);
    w_.StartArray();
    for (int i : v) w_.Int(i);
    w_.EndArray();
  }
  // Linear writes nothing at all, so a frame without a curve member is a linear one.
  void curve(const Curve& c) {
    if (c.type == 1) {
      str("curve", "stepped");
    } else if (c.type == 2) {
      floats("curve", {c.c[0], c.c[1], c.c[2], c.c[3]});
    }
  }
  JsonWriter& w() { return w_; }

 private:
  JsonWriter& w_;
};

// The order of the names follows the numbering of Attachment::type.
const char* typeName(int type) {
  static const char* names[] = {"region", "boundingbox", "mesh", "skinnedmesh"};
  return type >= 0 && type < 4 ? names[type] : "unknown";
}

// Writes one member of the skins object, nesting slot name, then placeholder, then attachment.
// These are object keys, so names must be unique within their level to be told apart.
void jsonSkin(Json& j, const Skeleton& s, const Skin& skin) {
  j.key(skin.name.c_str());
  j.w().StartObject();
  for (const SkinSlot& ss : skin.slots) {
    j.key(s.slots[ss.slot].name.c_str());
    j.w().StartObject();
    for (const Attachment& a : ss.attachments) {
      j.key(a.placeholder.c_str());
      j.w().StartObject();
      // An empty name or path is left out here, where the binary form writes a zero count in its
      // place.
      if (!a.name.empty()) j.str("name", a.name);
      j.str("type", typeName(a.type));
      if (!a.path.empty()) j.str("path", a.path);
      if (a.type == 0) {
        j.num("x", a.x);
        j.num("y", a.y);
        j.num("scaleX", a.scaleX);
        j.num("scaleY", a.scaleY);
        j.num("rotation", a.rotation);
        j.num("width", a.width);
        j.num("height", a.height);
        j.str("color", hex(a.color));
      } else if (a.type == 1) {
        j.floats("vertices", a.vertices);
      } else {
        j.floats("uvs", a.uvs);
        j.ints("triangles", a.triangles);
        j.floats("vertices", a.vertices);
        j.str("color", hex(a.color));
        j.integer("hull", a.hull);
        if (s.nonessential) {
          j.ints("edges", a.edges);
          j.num("width", a.meshWidth);
          j.num("height", a.meshHeight);
        }
      }
      j.w().EndObject();
    }
    j.w().EndObject();
  }
  j.w().EndObject();
}

}  // namespace

std::string writeJson(const Skeleton& s) {
  rapidjson::StringBuffer buf;
  JsonWriter w(buf);
  Json j(w);
  w.StartObject();
  j.key("skeleton");
  w.StartObject();
  j.str("hash", s.hash);
  j.str("version", s.version);
  j.num("width", s.width);
  j.num("height", s.height);
  if (s.nonessential) j.str("images", s.images);
  w.EndObject();
  j.key("bones");
  w.StartArray();
  for (const Bone& b : s.bones) {
    w.StartObject();
    j.str("name", b.name);
    // A root has no parent member; looking up index -1 would read outside the bone list.
    if (b.parent >= 0) j.str("parent", s.bones[b.parent].name);
    j.num("x", b.x);
    j.num("y", b.y);
    j.num("scaleX", b.scaleX);
    j.num("scaleY", b.scaleY);
    j.num("rotation", b.rotation);
    j.num("length", b.length);
    j.boolean("flipX", b.flipX);
    j.boolean("flipY", b.flipY);
    j.boolean("inheritScale", b.inheritScale);
    j.boolean("inheritRotation", b.inheritRotation);
    w.EndObject();
  }
  w.EndArray();
  j.key("ik");
  w.StartArray();
  for (const Ik& k : s.ik) {
    w.StartObject();
    j.str("name", k.name);
    j.key("bones");
    w.StartArray();
    for (int b : k.bones) w.String(s.bones[b].name.c_str());
    w.EndArray();
    j.str("target", s.bones[k.target].name);
    j.num("mix", k.mix);
    j.boolean("bendPositive", k.bend != 0);
    w.EndObject();
  }
  w.EndArray();
  j.key("slots");
  w.StartArray();
  for (const Slot& sl : s.slots) {
    w.StartObject();
    j.str("name", sl.name);
    j.str("bone", s.bones[sl.bone].name);
    j.str("color", hex(sl.color));
    if (!sl.attachment.empty()) j.str("attachment", sl.attachment);
    j.integer("additive", sl.additive);
    w.EndObject();
  }
  w.EndArray();
  j.key("skins");
  w.StartObject();
  // Goes under the default skin's own name, which must stay "default" because the deform section
  // uses that word literally for skin 0.
  jsonSkin(j, s, s.defaultSkin);
  for (const Skin& skin : s.skins) jsonSkin(j, s, skin);
  w.EndObject();
  j.key("events");
  w.StartObject();
  for (const Event& e : s.events) {
    j.key(e.name.c_str());
    w.StartObject();
    j.integer("int", e.intValue);
    j.num("float", e.floatValue);
    j.str("string", e.stringValue);
    w.EndObject();
  }
  w.EndObject();
  j.key("animations");
  w.StartObject();
  for (const Animation& a : s.animations) {
    j.key(a.name.c_str());
    w.StartObject();
    j.key("slots");
    w.StartObject();
    for (const SlotTimelines& st : a.slots) {
      j.key(s.slots[st.slot].name.c_str());
      w.StartObject();
      for (const Timeline& t : st.timelines) {
        j.key(t.type == 3 ? "attachment" : "color");
        w.StartArray();
        for (size_t i = 0; i < t.frames.size(); ++i) {
          const Frame& f = t.frames[i];
          w.StartObject();
          j.num("time", f.time);
          if (t.type == 3) {
            j.str("name", f.name);
          } else {
            j.str("color", hex(f.color));
            if (i + 1 < t.frames.size()) j.curve(f.curve);
          }
          w.EndObject();
        }
        w.EndArray();
      }
      w.EndObject();
    }
    w.EndObject();
    j.key("bones");
    w.StartObject();
    for (const BoneTimelines& bt : a.bones) {
      j.key(s.bones[bt.bone].name.c_str());
      w.StartObject();
      for (const Timeline& t : bt.timelines) {
        // Types other than 0 and 1 fall through to translate, so a new bone timeline type needs
        // its own case here.
        j.key(t.type == 0 ? "scale" : t.type == 1 ? "rotate" : "translate");
        w.StartArray();
        for (size_t i = 0; i < t.frames.size(); ++i) {
          const Frame& f = t.frames[i];
          w.StartObject();
          j.num("time", f.time);
          if (t.type == 1) {
            j.num("angle", f.x);
          } else {
            j.num("x", f.x);
            j.num("y", f.y);
          }
          if (i + 1 < t.frames.size()) j.curve(f.curve);
          w.EndObject();
        }
        w.EndArray();
      }
      w.EndObject();
    }
    w.EndObject();
    j.key("ik");
    w.StartObject();
    for (const IkTimeline& it : a.ik) {
      j.key(s.ik[it.ik].name.c_str());
      w.StartArray();
      for (size_t i = 0; i < it.frames.size(); ++i) {
        const Frame& f = it.frames[i];
        w.StartObject();
        // The frame stores time and mix as integers because the binary form has one byte for each;
        // here they are widened to be written as decimals.
        j.num("time", static_cast<float>(f.ikTime));
        j.num("mix", static_cast<float>(f.mix));
        j.boolean("bendPositive", f.bend != 0);
        if (i + 1 < it.frames.size()) j.curve(f.curve);
        w.EndObject();
      }
      w.EndArray();
    }
    w.EndObject();
    j.key("ffd");
    w.StartObject();
    for (const FfdSkin& fs : a.ffd) {
      // Skin 0 is the default one and the named skins start at 1, so index 1 is s.skins[0].
      j.key(fs.skin == 0 ? "default" : s.skins[fs.skin - 1].name.c_str());
      w.StartObject();
      for (const FfdSlot& sl : fs.slots) {
        j.key(s.slots[sl.slot].name.c_str());
        w.StartObject();
        for (const FfdAttachment& fa : sl.attachments) {
          j.key(fa.name.c_str());
          w.StartArray();
          for (size_t i = 0; i < fa.frames.size(); ++i) {
            const Frame& f = fa.frames[i];
            w.StartObject();
            j.num("time", f.time);
            if (!f.values.empty()) {
              j.integer("offset", f.start);
              j.floats("vertices", f.values);
            }
            if (i + 1 < fa.frames.size()) j.curve(f.curve);
            w.EndObject();
          }
          w.EndArray();
        }
        w.EndObject();
      }
      w.EndObject();
    }
    w.EndObject();
    // Draw order and events are left out when empty, while the four sections above are written
    // even as empty objects.
    if (!a.drawOrder.empty()) {
      j.key("drawOrder");
      w.StartArray();
      for (const Frame& f : a.drawOrder) {
        w.StartObject();
        j.num("time", f.time);
        j.key("offsets");
        w.StartArray();
        for (auto [slot, offset] : f.offsets) {
          w.StartObject();
          j.str("slot", s.slots[slot].name);
          j.integer("offset", offset);
          w.EndObject();
        }
        w.EndArray();
        w.EndObject();
      }
      w.EndArray();
    }
    if (!a.events.empty()) {
      j.key("events");
      w.StartArray();
      for (const Frame& f : a.events) {
        w.StartObject();
        j.num("time", f.time);
        j.str("name", s.events[f.event].name);
        j.integer("int", f.intValue);
        j.num("float", f.floatValue);
        if (f.hasString) j.str("string", f.stringValue);
        w.EndObject();
      }
      w.EndArray();
    }
    w.EndObject();
  }
  w.EndObject();
  w.EndObject();
  return std::string(buf.GetString(), buf.GetSize());
}

std::string writeAtlas(const Skeleton& s, const std::string& pageName,
                       const std::set<std::string>& skip) {
  std::string out = "\n" + pageName +
                    "\nsize: 1024,1024\nformat: RGBA8888\nfilter: Linear,Linear\n" +
                    "repeat: none\n";
  std::set<std::string> seen;
  int n = 0;
  auto addAll = [&](const Skin& skin) {
    for (const SkinSlot& ss : skin.slots) {
      for (const Attachment& a : ss.attachments) {
        if (a.type == 1) continue;
        // Picks the region name by falling back from path to name to placeholder, so an attachment
        // with just a placeholder still gets a region.
        std::string path = !a.path.empty() ? a.path : !a.name.empty() ? a.name : a.placeholder;
        // Skipped and repeated paths leave before n is raised, so they take no cell and do not
        // disturb the alternation of rotated regions.
        if (skip.count(path) || !seen.insert(path).second) continue;
        // Cells are 64 pixels wide, 16 to a row: region 17 lands at 64, 64. The 1024-pixel page
        // has room for 256 of them.
        const int x = (n % 16) * 64, y = (n / 16) * 64;
        const bool rotate = n % 2 == 1;
        ++n;
        char buf[256];
        // The offsets centre the 60 by 50 region in its 64 by 64 original: 2 + 60 + 2 and 7 + 50 +
        // 7. Either way round it fits its cell.
        std::snprintf(buf, sizeof buf,
                      "%s\n  rotate: %s\n  xy: %d, %d\n  size: 60, 50\n  orig: 64, 64\n"
                      "  offset: 2, 7\n  index: -1\n",
                      path.c_str(), rotate ? "true" : "false", x, y);
        out += buf;
      }
    }
  };
  addAll(s.defaultSkin);
  for (const Skin& skin : s.skins) addAll(skin);
  return out;
}

// The output depends on the arguments alone, so repeated calls give equal skeletons. Pass at least
// one bone if the result goes to writeJson, as the "alt" skin refers to slot 0.
Skeleton makeSample(int boneCount, int meshes, int animations, bool nonessential) {
  Skeleton s;
  s.nonessential = nonessential;
  s.hash = "Zk3f8VgLq+0";
  s.version = "2.1.27";
  s.width = 210.5f;
  s.height = 480.25f;
  for (int i = 0; i < boneCount; ++i) {
    Bone b;
    b.name = i == 0 ? "root" : "bone" + std::to_string(i);
    // Builds a binary tree: bones 1 and 2 hang from 0, bones 3 and 4 from 1. A parent thus comes
    // before its children in the list.
    b.parent = i == 0 ? -1 : (i - 1) / 2;
    b.x = 1.5f * i;
    b.y = -0.75f * i;
    b.scaleX = 1 + i * 0.125f;
    b.scaleY = 1 - i * 0.015625f;
    b.rotation = i * 7.5f;
    b.length = 10.0f + i;
    b.flipX = i % 7 == 3;
    b.flipY = i % 11 == 5;
    b.inheritScale = i % 5 != 4;
    b.inheritRotation = i % 6 != 5;
    b.color = 0x9BFF00FF;
    s.bones.push_back(b);
  }
  // The constraint names bones 1 and 2, so it needs three bones.
  if (boneCount >= 3) s.ik.push_back({"aim", {1, 2}, 0, 0.75f, 0});
  for (int i = 0; i < boneCount; ++i) {
    Slot sl;
    sl.name = "slot" + std::to_string(i);
    sl.bone = i;
    sl.color = 0xFF80C0FF - static_cast<uint32_t>(i);
    // Slots 3, 7, 11 and so on start with no attachment, which covers the empty case in both
    // writers.
    sl.attachment = i % 4 == 3 ? "" : "att" + std::to_string(i);
    sl.additive = i % 9 == 8;
    s.slots.push_back(sl);
  }
  for (int i = 0; i < boneCount; ++i) {
    Attachment a;
    a.placeholder = "att" + std::to_string(i);
    // Meshes claim the first slots, and the bounding box gets the last one only if no mesh has
    // reached it. With meshes equal to boneCount there is neither a box nor a region in the
    // default skin.
    if (i < meshes) {
      a.type = i % 2 == 0 ? 2 : 3;
      a.name = "mesh" + std::to_string(i);
      a.uvs = {0, 0, 1, 0, 1, 1, 0.25f, 0.75f};
      a.triangles = {0, 1, 2, 2, 3, 0};
      a.hull = 4;
      // Edges hold vertex numbers doubled, so the pair 2, 4 joins vertices 1 and 2.
      a.edges = {0, 2, 2, 4, 4, 6, 6, 0};
      a.meshWidth = 64;
      a.meshHeight = 48;
      a.color = 0xFFEEDDCC;
      if (a.type == 2) {
        a.vertices = {-10, -10, 10, -10, 10, 10, -10, 10};
      } else {
        const int b0 = i, b1 = (i + 1) % boneCount;
        for (int v = 0; v < 4; ++v) {
          // Nine floats per vertex: the bone count 2, then index, x, y and weight for each bone.
          // The weights 0.25 and 0.75 add up to 1, and the modulo above wraps the last slot's
          // second bone to 0.
          a.vertices.insert(a.vertices.end(),
                            {2, static_cast<float>(b0), 1.0f * v, -2.0f * v, 0.25f,
                             static_cast<float>(b1), 3.0f, 4.0f * v, 0.75f});
        }
      }
    } else if (i == boneCount - 1 && boneCount > 1) {
      a.type = 1;
      a.name = "hitbox";
      a.vertices = {0, 0, 5, 0, 5, 5, 0, 5};
    } else {
      a.type = 0;
      // Every third region has no path and no name, so its atlas region is named after the
      // placeholder.
      a.path = i % 3 == 0 ? "" : "images/part" + std::to_string(i);
      a.x = 2.5f * i;
      a.y = -1.25f * i;
      a.rotation = 15.0f * i;
      a.scaleX = 1.5f;
      a.width = 60;
      a.height = 50;
      a.color = 0xFFFFFF80;
    }
    s.defaultSkin.slots.push_back({i, {a}});
  }
  Attachment alt;
  // Reuses slot 0 and the placeholder of the default skin's first attachment, so the two skins
  // offer different attachments under one key.
  alt.placeholder = "att0";
  alt.name = "att0-alt";
  alt.width = 40;
  alt.height = 30;
  s.skins.push_back({"alt", {{0, {alt}}}});
  s.events.push_back({"footstep", 3, 0.5f, "left"});
  s.events.push_back({"hit", -7, 2.25f, ""});
  // Cycles through linear, stepped and bezier as k grows; k must not be negative.
  auto curveFor = [](int k) {
    Curve c;
    c.type = k % 3;
    if (c.type == 2) c = {2, {0.25f, 0.1f, 0.75f, 0.9f}};
    return c;
  };
  for (int n = 0; n < animations; ++n) {
    Animation a;
    a.name = "anim" + std::to_string(n);
    const float len = 1.0f + 0.25f * n;
    if (boneCount >= 2) {
      Timeline at{3, {}};
      at.frames.push_back({});
      at.frames.back().name = "att0";
      // The second frame keeps an empty name, so the timeline goes from "att0" to no name halfway
      // through.
      Frame off;
      off.time = len / 2;
      at.frames.push_back(off);
      Timeline ct{4, {}};
      for (int k = 0; k < 3; ++k) {
        Frame f;
        f.time = len * k / 2;
        f.color = 0xFF000000u | static_cast<uint32_t>(k * 0x40);
        f.curve = curveFor(k);
        ct.frames.push_back(f);
      }
      a.slots.push_back({0, {at}});
      a.slots.push_back({1, {ct}});
    }
    for (int b = 0; b < boneCount; ++b) {
      BoneTimelines bt{b, {}};
      for (int type : {1, 2, 0}) {
        Timeline t{type, {}};
        for (int k = 0; k < 4; ++k) {
          Frame f;
          f.time = len * k / 3;
          f.x = type == 0 ? 1 + 0.125f * k : 5.0f * k - b;
          f.y = type == 0 ? 1 - 0.0625f * k : -2.5f * k;
          // Adding the bone number starts the cycle at a different curve on neighbouring bones.
          // Bone 0 writes linear, stepped, bezier; bone 1 writes stepped, bezier, linear. The
          // fourth frame's curve is set but not written.
          f.curve = curveFor(k + b);
          t.frames.push_back(f);
        }
        bt.timelines.push_back(t);
      }
      a.bones.push_back(bt);
    }
    if (!s.ik.empty()) {
      IkTimeline it{0, {}};
      for (int k = 0; k < 2; ++k) {
        Frame f;
        // Values of 0 and 1 fit the one-byte fields, and the second frame's time of 1 stays within
        // the animation, whose length is at least 1.
        f.bend = k;
        f.ikTime = k;
        f.mix = 1 - k;
        f.curve = curveFor(k);
        it.frames.push_back(f);
      }
      a.ik.push_back(it);
    }
    FfdSkin fs{0, {}};
    // Both limits matter: meshes may exceed boneCount, but attachments and slots exist just for
    // the bones.
    for (int i = 0; i < meshes && i < boneCount; ++i) {
      FfdAttachment fa{"att" + std::to_string(i), {}};
      // The first frame has no values and covers the zero-count form; the second starts at 2 with
      // three values and covers a partial range.
      Frame f0;
      f0.curve = curveFor(i);
      Frame f1;
      f1.time = len;
      f1.start = 2;
      f1.values = {0.5f, -0.5f, 1.5f};
      fa.frames = {f0, f1};
      fs.slots.push_back({i, {fa}});
    }
    if (!fs.slots.empty()) a.ffd.push_back(fs);
    if (boneCount >= 3) {
      Frame d0;
      // Moves slot 2 two places back, to the front, so it needs three slots. The second frame has
      // an empty offset list.
      d0.offsets = {{2, -2}};
      Frame d1;
      d1.time = len * 0.75f;
      a.drawOrder = {d0, d1};
    }
    Frame e0;
    e0.time = 0.1f;
    e0.event = 0;
    e0.intValue = 3;
    e0.floatValue = 0.5f;
    Frame e1;
    e1.time = len * 0.9f;
    e1.event = 1;
    e1.intValue = -1;
    e1.floatValue = 1;
    // Gives the second event a string of its own, while the first leaves the flag off, so both
    // event layouts occur.
    e1.hasString = true;
    e1.stringValue = "crit";
    a.events = {e0, e1};
    s.animations.push_back(a);
  }
  return s;
}

namespace {

// Chooses the constructor from the type alone and ignores the loader, the skin and the path, so no
// region data is looked up. A type outside the four cases yields null.
skAttachment* plainNewAttachment(skAttachmentLoader*, skSkin*, skAttachmentType type,
                                 const char* name, const char*) {
  switch (type) {
    case SK_ATTACHMENT_REGION:
      return skRegionAttachment_create(name);
    case SK_ATTACHMENT_BOUNDING_BOX:
      return skBoundingBoxAttachment_create(name);
    case SK_ATTACHMENT_MESH:
      return skMeshAttachment_create(name);
    case SK_ATTACHMENT_SKINNED_MESH:
      return skSkinnedMeshAttachment_create(name);
  }
  return nullptr;
}

// Matches the new in createPlainLoader, so it must be used just for loaders made there.
void plainDispose(skAttachmentLoader* self) {
  delete self;
}

// Lives for the whole program, so loaders can share it by pointer without owning it.
const skAttachmentLoaderVtable kPlainVtable = {plainNewAttachment, plainDispose};

}  // namespace

// The caller owns the loader and releases it through its dispose entry.
skAttachmentLoader* createPlainLoader() {
  auto* loader = new skAttachmentLoader();
  loader->vtable = &kPlainVtable;
  return loader;
}

}  // namespace skelw
