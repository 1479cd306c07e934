// Writes skeleton data as JSON through RapidJSON's pretty writer.
#include "skeleton/SkeletonDump.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <charconv>
#include <cmath>

#include "engine/Log.h"
#include "engine/skeleton/MeshAttachment.h"
#include "skeleton/SkeletonRenderer.h"

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Turns loaded skeleton data into pretty JSON by walking it depth first, from the top-level tables
// down to single timeline frames. The helpers write through one shared writer, so the order of
// calls is the order of the output, and a key must be followed by exactly one value, array or
// object. Links between objects, such as a bone's parent, come out as names or indexes and are not
// nested. dumpSkeletonData runs the walk into a memory buffer; runSkeletonDump loads the atlas and
// then the skeleton, prints the text and disposes both.
class Dumper {
 public:
  explicit Dumper(Writer& w) : w_(w) {}

  // The data must not be null, since it is read at once. Tables keep their stored order, so the
  // entry at position n of "slots" is the one that slotIndex n refers to in skins.
  void data(const skSkeletonData* d) {
    w_.StartObject();
    str("hash", d->hash);
    str("version", d->version);
    num("width", d->width);
    num("height", d->height);
    key("bones");
    w_.StartArray();
    for (const skBoneData* b : d->bones) bone(b);
    w_.EndArray();
    key("ikConstraints");
    w_.StartArray();
    for (const skIkConstraintData* k : d->ikConstraints) ik(k);
    w_.EndArray();
    key("slots");
    w_.StartArray();
    for (const skSlotData* s : d->slots) slot(s);
    w_.EndArray();
    // Just the name goes here, empty when there is no default skin; attachments are written only
    // for the entries of the skins table below.
    str("defaultSkin", d->defaultSkin ? d->defaultSkin->name : "");
    key("skins");
    w_.StartArray();
    for (const skSkin* s : d->skins) skin(d, s);
    w_.EndArray();
    key("events");
    w_.StartArray();
    for (const skEventData* e : d->events) {
      w_.StartObject();
      str("name", e->name);
      integer("int", e->intValue);
      num("float", e->floatValue);
      str("string", e->stringValue);
      w_.EndObject();
    }
    w_.EndArray();
    key("animations");
    w_.StartArray();
    for (const skAnimation* a : d->animations) animation(a);
    w_.EndArray();
    w_.EndObject();
  }

 private:
  void key(const char* k) { w_.Key(k); }
  void value(float f) {
    // JSON has no number for infinity or NaN, so these become strings.
    if (std::isinf(f) || std::isnan(f)) {
      // NaN has to be tested before the sign: NaN > 0 is false, so it would otherwise come out as
      // "-inf".
      w_.String(std::isnan(f) ? "nan" : (f > 0 ? "inf" : "-inf"));
      return;
    }
    char buf[32];
    // Without a format argument to_chars gives the shortest text that reads back as the same
    // float: 0.1f gives 0.1, where going through double would give 0.10000000149011612. Such text
    // is well under 32 characters, so the result's error code is not tested.
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    // RawValue puts the text in unquoted but still handles commas and indentation. It does not
    // check the text, which must already be a valid JSON number.
    w_.RawValue(buf, static_cast<size_t>(res.ptr - buf), rapidjson::kNumberType);
  }
  void num(const char* k, float f) {
    key(k);
    value(f);
  }
  void integer(const char* k, int v) {
    key(k);
    w_.Int(v);
  }
  void boolean(const char* k, bool v) {
    key(k);
    w_.Bool(v);
  }
  void str(const char* k, const std::string& s) {
    key(k);
    // The length is passed along, so a zero byte inside the text is escaped and does not end it.
    w_.String(s.data(), static_cast<rapidjson::SizeType>(s.size()));
  }
  // Reads four floats in a row. Callers pass the address of a field r or a spot inside a frame, so
  // the other three components must follow directly in memory.
  void color(const float* rgba) {
    key("color");
    w_.StartArray();
    for (int i = 0; i < 4; ++i) value(rgba[i]);
    w_.EndArray();
  }
  template <typename T>
  void list(const char* k, const std::vector<T>& v) {
    key(k);
    w_.StartArray();
    for (const T& x : v) {
      // Floats go through value() to get the short form and the infinity strings; other element
      // types must convert to int.
      if constexpr (std::is_same_v<T, float>) {
        value(x);
      } else {
        w_.Int(x);
      }
    }
    w_.EndArray();
  }

  void bone(const skBoneData* b) {
    w_.StartObject();
    str("name", b->name);
    // A root bone has no parent and gets an empty string.
    str("parent", b->parent ? b->parent->name : "");
    num("x", b->x);
    num("y", b->y);
    num("scaleX", b->scaleX);
    num("scaleY", b->scaleY);
    num("rotation", b->rotation);
    num("length", b->length);
    boolean("flipX", b->flipX);
    boolean("flipY", b->flipY);
    boolean("inheritScale", b->inheritScale);
    boolean("inheritRotation", b->inheritRotation);
    w_.EndObject();
  }

  void ik(const skIkConstraintData* k) {
    w_.StartObject();
    str("name", k->name);
    key("bones");
    w_.StartArray();
    for (const skBoneData* b : k->bones) w_.String(b->name.c_str());
    w_.EndArray();
    str("target", k->target ? k->target->name : "");
    num("mix", k->mix);
    integer("bendDirection", k->bendDirection);
    w_.EndObject();
  }

  void slot(const skSlotData* s) {
    w_.StartObject();
    str("name", s->name);
    str("bone", s->boneData ? s->boneData->name : "");
    color(&s->r);
    str("attachment", s->attachmentName);
    integer("additiveBlending", s->additiveBlending);
    w_.EndObject();
  }

  // What plain and skinned meshes share after their vertex data.
  template <typename Mesh>
  void meshSurface(const Mesh* m) {
    list("regionUVs", m->regionUVs);
    list("uvs", m->uvs);
    list("triangles", m->triangles);
    color(&m->r);
    list("edges", m->edges);
    num("width", m->width);
    num("height", m->height);
    // The mesh pointer converts to its skRegionPlacement base here, so a type used with this
    // template must derive from it.
    placement(m);
  }
  void placement(const skRegionPlacement* p) {
    key("region");
    w_.StartObject();
    num("u", p->regionU);
    num("v", p->regionV);
    num("u2", p->regionU2);
    num("v2", p->regionV2);
    boolean("rotate", p->regionRotate);
    num("offsetX", p->regionOffsetX);
    num("offsetY", p->regionOffsetY);
    num("width", p->regionWidth);
    num("height", p->regionHeight);
    num("originalWidth", p->regionOriginalWidth);
    num("originalHeight", p->regionOriginalHeight);
    w_.EndObject();
  }

  // The type tag alone decides the cast, so it must match the object's real class. A tag outside
  // the four cases gives an object with just a name.
  void attachment(const skAttachment* a) {
    w_.StartObject();
    str("name", a->name);
    switch (a->type) {
      case SK_ATTACHMENT_REGION: {
        auto* r = static_cast<const skRegionAttachment*>(a);
        str("type", "region");
        str("path", r->path);
        num("x", r->x);
        num("y", r->y);
        num("scaleX", r->scaleX);
        num("scaleY", r->scaleY);
        num("rotation", r->rotation);
        num("width", r->width);
        num("height", r->height);
        color(&r->r);
        // list() takes a vector, so the fixed arrays of eight floats are copied into temporary
        // ones.
        list("offset", std::vector<float>(r->offset, r->offset + 8));
        list("uvs", std::vector<float>(r->uvs, r->uvs + 8));
        placement(r);
        break;
      }
      case SK_ATTACHMENT_BOUNDING_BOX:
        str("type", "boundingbox");
        list("vertices", static_cast<const skBoundingBoxAttachment*>(a)->vertices);
        break;
      case SK_ATTACHMENT_MESH: {
        auto* m = static_cast<const skMeshAttachment*>(a);
        str("type", "mesh");
        str("path", m->path);
        list("vertices", m->vertices);
        integer("hullLength", m->hullLength);
        integer("uvCount", m->uvCount);
        meshSurface(m);
        break;
      }
      case SK_ATTACHMENT_SKINNED_MESH: {
        auto* m = static_cast<const skSkinnedMeshAttachment*>(a);
        str("type", "skinnedmesh");
        str("path", m->path);
        list("bones", m->bones);
        list("weights", m->weights);
        integer("hullLength", m->hullLength);
        meshSurface(m);
        break;
      }
    }
    w_.EndObject();
  }

  // The whole skeleton data is passed in because an entry holds its slot as an index, and the name
  // has to be looked up.
  void skin(const skSkeletonData* d, const skSkin* s) {
    w_.StartObject();
    str("name", s->name);
    key("attachments");
    w_.StartArray();
    for (const skSkinEntry& e : s->entries) {
      w_.StartObject();
      integer("slotIndex", e.slotIndex);
      // The negative test comes first because the cast would turn -1 into a huge number. With 3
      // slots, index 2 gives a name, while 3 and -1 give an empty string; the raw index is written
      // either way.
      const bool known = e.slotIndex >= 0 && static_cast<size_t>(e.slotIndex) < d->slots.size();
      str("slot", known ? d->slots[e.slotIndex]->name : "");
      str("placeholder", e.name);
      key("attachment");
      attachment(e.attachment);
      w_.EndObject();
    }
    w_.EndArray();
    w_.EndObject();
  }

  void curves(const skTimeline* t) {
    // These three types get no "curves" key and must leave before the cast to skCurveTimeline
    // below.
    if (t->type == SK_TIMELINE_ATTACHMENT || t->type == SK_TIMELINE_EVENT ||
        t->type == SK_TIMELINE_DRAWORDER) {
      return;
    }
    auto* c = static_cast<const skCurveTimeline*>(t);
    key("curves");
    w_.StartArray();
    // A curve takes five floats: its type, then four values. Adding 4 to i, and not subtracting it
    // from the unsigned size, keeps an empty list from wrapping round. With 12 floats the records
    // at 0 and 5 are written and the last two floats are ignored.
    for (size_t i = 0; i + 4 < c->curves.size(); i += 5) {
      // The type is stored as a float among the values, so it is cast back before the comparison.
      switch (static_cast<int>(c->curves[i])) {
        case SK_CURVE_STEPPED:
          w_.String("stepped");
          break;
        case SK_CURVE_BEZIER:
          w_.StartArray();
          for (int k = 1; k < 5; ++k) value(c->curves[i + k]);
          w_.EndArray();
          break;
        // A code other than stepped or Bezier counts as linear.
        default:
          w_.String("linear");
      }
    }
    w_.EndArray();
  }

  static const char* typeName(skTimelineType t) {
    switch (t) {
      case SK_TIMELINE_SCALE:
        return "scale";
      case SK_TIMELINE_ROTATE:
        return "rotate";
      case SK_TIMELINE_TRANSLATE:
        return "translate";
      case SK_TIMELINE_COLOR:
        return "color";
      case SK_TIMELINE_ATTACHMENT:
        return "attachment";
      case SK_TIMELINE_EVENT:
        return "event";
      case SK_TIMELINE_DRAWORDER:
        return "drawOrder";
      case SK_TIMELINE_FFD:
        return "ffd";
      case SK_TIMELINE_IKCONSTRAINT:
        return "ik";
    }
    // Reached only by a value outside the listed types.
    return "?";
  }

  // Writes what the timeline acts on, then its frames, then its curves. As with attachments, the
  // casts rely on the type tag being right.
  void timeline(const skTimeline* t) {
    w_.StartObject();
    str("type", typeName(t->type));
    switch (t->type) {
      case SK_TIMELINE_SCALE:
      case SK_TIMELINE_ROTATE:
      case SK_TIMELINE_TRANSLATE:
        integer("boneIndex", static_cast<const skBaseTimeline*>(t)->boneIndex);
        break;
      case SK_TIMELINE_COLOR:
        integer("slotIndex", static_cast<const skColorTimeline*>(t)->slotIndex);
        break;
      case SK_TIMELINE_ATTACHMENT:
        integer("slotIndex", static_cast<const skAttachmentTimeline*>(t)->slotIndex);
        break;
      case SK_TIMELINE_FFD: {
        auto* f = static_cast<const skFFDTimeline*>(t);
        integer("slotIndex", f->slotIndex);
        // The attachment may be null, which gives an empty name.
        str("attachment", f->attachment ? f->attachment->name : "");
        integer("frameVerticesCount", f->frameVerticesCount);
        break;
      }
      case SK_TIMELINE_IKCONSTRAINT:
        integer("ikConstraintIndex",
                static_cast<const skIkConstraintTimeline*>(t)->ikConstraintIndex);
        break;
      case SK_TIMELINE_DRAWORDER:
        integer("slotsCount", static_cast<const skDrawOrderTimeline*>(t)->slotsCount);
        break;
      // Event timelines have no target index, so no key is written for them.
      case SK_TIMELINE_EVENT:
        break;
    }
    key("frames");
    w_.StartArray();
    const int n = skTimeline_getFrameCount(t);
    // The same i also indexes the names, vertices, draw orders or events kept beside the times, so
    // those lists need at least n entries.
    for (int i = 0; i < n; ++i) frame(t, i);
    w_.EndArray();
    curves(t);
    w_.EndObject();
  }

  void frame(const skTimeline* t, int i) {
    // Frames lie in one flat array, frameStride floats apart: with a stride of 3, frame 2 starts
    // at float 6, with its time at 6 and its values at 7 and 8. The stride must cover what the
    // cases below read, up to five floats for a colour.
    const float* f = &t->frames[static_cast<size_t>(i) * t->frameStride];
    w_.StartObject();
    num("time", f[0]);
    switch (t->type) {
      case SK_TIMELINE_ROTATE:
        num("angle", f[1]);
        break;
      case SK_TIMELINE_SCALE:
      case SK_TIMELINE_TRANSLATE:
        num("x", f[1]);
        num("y", f[2]);
        break;
      case SK_TIMELINE_COLOR:
        color(f + 1);
        break;
      case SK_TIMELINE_IKCONSTRAINT:
        num("mix", f[1]);
        // The direction is stored as a float next to the mix and cast back to a whole number.
        integer("bendDirection", static_cast<int>(f[2]));
        break;
      case SK_TIMELINE_ATTACHMENT:
        str("name", static_cast<const skAttachmentTimeline*>(t)->attachmentNames[i]);
        break;
      case SK_TIMELINE_FFD:
        list("vertices", static_cast<const skFFDTimeline*>(t)->frameVertices[i]);
        break;
      case SK_TIMELINE_DRAWORDER:
        list("drawOrder", static_cast<const skDrawOrderTimeline*>(t)->drawOrders[i]);
        break;
      case SK_TIMELINE_EVENT: {
        const skEvent* e = static_cast<const skEventTimeline*>(t)->events[i];
        // Both the event and its data may be null; empty text and zeros then keep the frame's keys
        // the same.
        str("name", e && e->data ? e->data->name : "");
        integer("int", e ? e->intValue : 0);
        num("float", e ? e->floatValue : 0);
        str("string", e ? e->stringValue : "");
        break;
      }
    }
    w_.EndObject();
  }

  void animation(const skAnimation* a) {
    w_.StartObject();
    str("name", a->name);
    num("duration", a->duration);
    key("timelines");
    w_.StartArray();
    for (const skTimeline* t : a->timelines) timeline(t);
    w_.EndArray();
    w_.EndObject();
  }

  // Not owned: the writer must outlive this object.
  Writer& w_;
};

}  // namespace

std::string dumpSkeletonData(const skSkeletonData* data) {
  // Declared before the writer, which keeps a reference to it and so must be destroyed first.
  rapidjson::StringBuffer buf;
  Writer w(buf);
  w.SetIndent(' ', 2);
  Dumper(w).data(data);
  // Copies the text out before the local buffer goes away.
  return std::string(buf.GetString(), buf.GetSize());
}

int runSkeletonDump(const std::string& skeletonPath, const std::string& atlasPath, float scale,
                    std::ostream& out) {
  skAtlas* atlas = skAtlas_createFromFile(atlasPath.c_str());
  if (!atlas) {
    cocos2d::log("Error reading atlas file: %s", atlasPath.c_str());
    return 1;
  }
  skSkeletonData* data = sk::readSkeletonFile(skeletonPath, atlas, scale);
  // Stays 1 unless data arrives; readSkeletonFile has already logged the failure.
  int rc = 1;
  if (data) {
    out << dumpSkeletonData(data) << "\n";
    rc = 0;
  }
  // The data was read against the atlas, so it is disposed first, as in the SkeletonRenderer
  // destructor.
  skSkeletonData_dispose(data);
  skAtlas_dispose(atlas);
  return rc;
}
