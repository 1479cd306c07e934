// Bundle reader and message codec against known byte vectors, hand-written and built.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <variant>

#include "schema/BundleBuilder.h"
#include "schema/schema.h"

using namespace schematest;

namespace {

// Checks the bundle reader, encoder and decoder from both ends: exact bytes are compared with what
// the builder or encoder produces, and malformed bytes must be refused. Bundle owns one schema for
// a test's scope, so type and field pointers taken from it die with it. For encoding, msgCallback
// feeds values from a Msg map and encode returns the output as hex text. For decoding,
// recordCallback turns calls into strings in a Calls object. That list keeps growing across
// decodes, so a test must clear it before comparing a later message on its own.
struct Bundle {
  explicit Bundle(const std::string& bytes) : s(schema_create(bytes.data(), int(bytes.size()))) {}
  ~Bundle() { schema_release(s); }
  Bundle(const Bundle&) = delete;
  Bundle& operator=(const Bundle&) = delete;
  struct schema_type* type(const char* name) const {
    return schema_type(s, name);
  }
  schema* s;
};

// The result of schema_create is released even when it is null, so rejected bundles take the same
// path as accepted ones.
bool valid(const std::string& bytes) {
  schema* s = schema_create(bytes.data(), int(bytes.size()));
  schema_release(s);
  return s != nullptr;
}

// One type "T" with the given fields.
std::string oneType(const std::vector<FieldSpec>& fields) {
  // A lone type has index 0, so a field whose type index is 0 refers back to "T" itself.
  return buildBundle({{"T", fields}});
}

// ---- encode driver: a field's value by name; ints pick their width as the script module does.
using Val = std::variant<int64_t, bool, std::string, std::vector<int64_t>, std::vector<bool>,
                         std::vector<std::string>>;
using Msg = std::map<std::string, Val>;

// The return value is the number of bytes written to a->value. Zero means the field is absent or
// the array has ended, and a negative value makes the encode fail. A field missing from the map is
// therefore left out of the message rather than sent as zero.
int msgCallback(schema_field_args* a) {
  const Msg& m = *static_cast<const Msg*>(a->ud);
  auto it = m.find(a->name);
  if (it == m.end()) return 0;
  auto putInt = [&](int64_t v) {
    // The value alone picks the width: 2147483647 is returned as 4 bytes and 2147483648 as 8.
    // Elements of one array can thus arrive in different widths, which the encoder has to
    // reconcile.
    if (v >= INT32_MIN && v <= INT32_MAX) {
      int32_t v32 = int32_t(v);
      memcpy(a->value, &v32, 4);
      return 4;
    }
    memcpy(a->value, &v, 8);
    return 8;
  };
  auto putText = [&](const std::string& s) {
    // The length is checked before the copy, so text that does not fit writes nothing and fails
    // the encode. Empty text returns 0, which the encoder cannot tell from an absent value.
    if (int(s.size()) > a->length) return -1;
    memcpy(a->value, s.data(), s.size());
    return int(s.size());
  };
  const Val& v = it->second;
  // Index 0 marks a plain field. Array elements count from 1, hence the subtraction below. The map
  // must hold the matching kind, since std::get throws when a plain field is given a vector.
  if (a->index == 0) {
    if (auto* i = std::get_if<int64_t>(&v)) return putInt(*i);
    if (auto* b = std::get_if<bool>(&v)) return putInt(*b ? 1 : 0);
    return putText(std::get<std::string>(v));
  }
  // Asking for one element past the end gives 0, which is how the encoder learns that the array is
  // finished.
  size_t i = size_t(a->index - 1);
  if (auto* ia = std::get_if<std::vector<int64_t>>(&v))
    return i < ia->size() ? putInt((*ia)[i]) : 0;
  if (auto* ba = std::get_if<std::vector<bool>>(&v)) return i < ba->size() ? putInt((*ba)[i]) : 0;
  auto& sa = std::get<std::vector<std::string>>(v);
  return i < sa.size() ? putText(sa[i]) : 0;
}

std::string encode(const struct schema_type* t, const Msg& m, int size = 1024) {
  // The filler byte makes anything the encoder counts but does not write show up as EE in the
  // compared hex.
  std::string buf(size_t(size), '\xEE');
  int r = schema_encode(t, buf.data(), size, msgCallback, const_cast<Msg*>(&m));
  // FAIL contains letters that are not hex digits, so it cannot be mistaken for an encoded
  // message.
  return r < 0 ? "FAIL" : toHex(buf.substr(0, size_t(r)));
}

// ---- decode recorder: every callback call as text.
struct Calls {
  std::vector<std::string> seen;
  int refuse = 0;  // result for string-like values
};

int recordCallback(schema_field_args* a) {
  auto* c = static_cast<Calls*>(a->ud);
  std::string v;
  // A null value is the decoder's call for an absent field. It has to be tested first, because the
  // branches below dereference the pointer.
  if (!a->value) {
    v = "default";
  } else if (a->type == SCHEMA_TYPE_INTEGER || a->type == SCHEMA_TYPE_BOOLEAN) {
    // Integers and booleans are read as a full int64_t whatever width they had on the wire. Array
    // elements reach this branch only if their type comes without the array flag.
    v = std::to_string(*static_cast<int64_t*>(a->value));
  } else {
    // The text is built from pointer and length, so it needs no terminator and may be empty.
    v = "'" + std::string(static_cast<char*>(a->value), size_t(a->length)) + "'";
  }
  c->seen.push_back(std::string(a->name) + "[" + std::to_string(a->index) + "]=" + v);
  return c->refuse;
}

int decode(const struct schema_type* t, const std::string& bytes, Calls* calls) {
  return schema_decode(t, bytes.data(), int(bytes.size()), recordCallback, calls);
}

using Strings = std::vector<std::string>;

}  // namespace

// ---------------------------------------------------------------- bundles

TEST(SchemaBundle, HandWrittenBundleReadsAndMatchesTheBuilder) {
  // Type "T" {a: integer, tag 0}; protocol "p", tag 1, request T.
  const std::string field = hex("04 00  00 00 02 00 01 00 02 00  01 00 00 00 61");
  // The lengths nest: 13 hex is 19, the 4-byte record length plus the 15-byte field record (0F).
  // The whole type record takes 6 + 5 + 4 + 4 + 15 = 34 bytes, the 22 hex in front of it in the
  // bundle.
  const std::string type =
      hex("02 00 00 00 00 00  01 00 00 00 54  13 00 00 00") + hex("0F 00 00 00") + field;
  // The descriptor 04 holds tag 1, since an inline value v is stored as (v + 1) * 2, and 02 holds
  // type index 0. The record takes 2 + 6 + 5 = 13 bytes, 0D hex.
  const std::string proto = hex("03 00  00 00 04 00 02 00  01 00 00 00 70");
  const std::string bundle = hex("02 00 00 00 00 00  26 00 00 00") + hex("22 00 00 00") + type +
                             hex("11 00 00 00") + hex("0D 00 00 00") + proto;
  ASSERT_EQ(bundle, buildBundle({{"T", {{"a", 0, 0}}}}, {{"p", 1, 0}}));

  Bundle b(bundle);
  ASSERT_NE(b.s, nullptr);
  ASSERT_EQ(b.s->type_count, 1);
  ASSERT_EQ(b.s->protocol_count, 1);
  const struct schema_type* t = b.type("T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->field_count, 1);
  // Names carry only a length in the bundle, and here the byte after "a" belongs to the next
  // chunk. The comparison holds only if the reader terminates its strings itself.
  EXPECT_STREQ(t->fields[0].name, "a");
  EXPECT_EQ(t->fields[0].type, SCHEMA_TYPE_INTEGER);
  // -1 means the field has no main index, because 0 is a usable one.
  EXPECT_EQ(t->fields[0].mainindex, -1);
  EXPECT_EQ(schema_prototag(b.s, "p"), 1);
  EXPECT_STREQ(schema_protoname(b.s, 1), "p");
  // The last argument selects the request with 0 and the response with 1. Any missing type, like
  // the selector 2 below, gives null.
  EXPECT_EQ(schema_protoquery(b.s, 1, 0), t);
  EXPECT_EQ(schema_protoquery(b.s, 1, 1), nullptr);
  EXPECT_EQ(schema_protoquery(b.s, 1, 2), nullptr);
  EXPECT_EQ(schema_protoname(b.s, 2), nullptr);
  EXPECT_EQ(schema_prototag(b.s, "q"), -1);
  EXPECT_EQ(b.type("t"), nullptr);

  // Every cut of the bundle leaves some chunk short.
  for (size_t n = 0; n < bundle.size(); ++n) EXPECT_FALSE(valid(bundle.substr(0, n))) << n;
}

TEST(SchemaBundle, EmptyGroupNeedsFourBytes) {
  // A bundle with a zero count still needs two more bytes, although an empty message is complete
  // with two.
  Bundle b(hex("00 00 00 00"));
  ASSERT_NE(b.s, nullptr);
  EXPECT_EQ(b.s->type_count, 0);
  EXPECT_EQ(b.s->protocol_count, 0);
  EXPECT_EQ(schema_protoname(b.s, 0), nullptr);
  EXPECT_FALSE(valid(hex("00 00")));
  EXPECT_FALSE(valid(hex("00 00 00")));
  EXPECT_FALSE(valid(""));
  EXPECT_EQ(schema_create(nullptr, 4), nullptr);
  schema_release(nullptr);
}

TEST(SchemaBundle, TypeWithOnlyANameEncodesToAnEmptyMessage) {
  TypeSpec t{"Empty", {}, false};
  Bundle b(buildBundle({t}));
  const struct schema_type* st = b.type("Empty");
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->field_count, 0);
  // With no fields there is no gap either, so the base stays 0 instead of the -1 used for gapped
  // tags.
  EXPECT_EQ(st->base_tag, 0);
  EXPECT_EQ(st->max_descriptors, 0);
  EXPECT_EQ(encode(st, {}), "00 00");
}

TEST(SchemaBundle, BaseTagAndMaxDescriptors) {
  struct Case {
    std::vector<int> tags;
    // The base is the first tag when the tags run on without gap or repeat, and -1 otherwise. The
    // maximum is one descriptor per field plus one skip per gap, counting a gap before the first
    // tag. For {0, 5, 9} that is 3 + 2 = 5.
    int base, maxn;
  } cases[] = {
      {{0, 1, 2}, 0, 3}, {{1, 2, 3}, 1, 4},  {{0, 2, 3}, -1, 4}, {{0, 5, 9}, -1, 5},
      {{3, 3}, -1, 3},   {{0, 0, 1}, -1, 3}, {{1, 1, 3}, -1, 5},  // last - first + 1 = n, yet not
                                                                  // gap-free
  };
  for (const auto& c : cases) {
    std::vector<FieldSpec> fields;
    for (int tag : c.tags) fields.push_back({"f" + std::to_string(fields.size()), tag, 0});
    Bundle b(oneType(fields));
    ASSERT_NE(b.s, nullptr);
    EXPECT_EQ(b.type("T")->base_tag, c.base) << c.tags.size();
    EXPECT_EQ(b.type("T")->max_descriptors, c.maxn);
  }
  // Tags may repeat but must not go down, so a field list that is out of order rejects the whole
  // bundle.
  EXPECT_FALSE(valid(oneType({{"a", 1, 0}, {"b", 0, 0}})));
}

TEST(SchemaBundle, FindtagDenseAndSparse) {
  // Dense tags allow direct indexing: tag 5 less the base 3 is index 2. Tags 2 and 6 lie just
  // outside the range on either side and must not reach the array.
  Bundle dense(oneType({{"a", 3, 0}, {"b", 4, 0}, {"c", 5, 0}}));
  const struct schema_type* t = dense.type("T");
  EXPECT_EQ(findtag(t, 3), &t->fields[0]);
  EXPECT_EQ(findtag(t, 5), &t->fields[2]);
  EXPECT_EQ(findtag(t, 2), nullptr);
  EXPECT_EQ(findtag(t, 6), nullptr);
  // With gaps the base is -1, so a tag cannot be turned into an index by subtraction. The probes
  // fall before, between and after the real tags.
  Bundle sparse(oneType({{"a", 0, 0}, {"b", 4, 0}, {"c", 9, 0}, {"d", 30, 0}}));
  t = sparse.type("T");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(findtag(t, t->fields[i].tag), &t->fields[i]);
  for (int tag : {-1, 1, 5, 31}) EXPECT_EQ(findtag(t, tag), nullptr);
  // If these tags were taken as dense from 1, tag 2 would land on index 1, which is b on tag 1.
  // The lookup must give null instead.
  Bundle repeated(oneType({{"a", 1, 0}, {"b", 1, 0}, {"c", 3, 0}}));
  t = repeated.type("T");
  EXPECT_EQ(findtag(t, 2), nullptr);
  EXPECT_EQ(findtag(t, 3), &t->fields[2]);
}

TEST(SchemaBundle, FieldKindsAndStructReferences) {
  Bundle b(everyKindBundle());
  ASSERT_NE(b.s, nullptr);
  const struct schema_type* all = b.type("All");
  const struct schema_type* item = b.type("Item");
  ASSERT_TRUE(all && item);
  EXPECT_EQ(all->fields[4].type, SCHEMA_TYPE_STRUCT);
  EXPECT_EQ(all->fields[4].subtype, item);
  EXPECT_EQ(all->fields[5].type, SCHEMA_TYPE_INTEGER | SCHEMA_TYPE_ARRAY);
  EXPECT_EQ(all->fields[10].type, SCHEMA_TYPE_STRUCT | SCHEMA_TYPE_ARRAY);
  // Main index 0 must survive as 0 and not be confused with -1, the mark for none.
  EXPECT_EQ(all->fields[10].mainindex, 0);
  EXPECT_EQ(all->fields[11].subtype, all);  // a type may refer to itself
  EXPECT_EQ(all->base_tag, -1);
  EXPECT_EQ(all->max_descriptors, 13);
  EXPECT_EQ(schema_protoquery(b.s, 5, 0), nullptr);  // name, tag, skip, response
  EXPECT_EQ(schema_protoquery(b.s, 5, 1), all);
  EXPECT_EQ(schema_protoquery(b.s, 2, 0), nullptr);
  EXPECT_STREQ(schema_protoname(b.s, 5), "push");
}

TEST(SchemaBundle, InvalidFieldAndProtocolRecordsFailTheBundle) {
  const std::string good = fieldRecord({"a", 0, 0});
  // Wraps one raw field record in an otherwise valid bundle with the single type "T", so type
  // index 0 is the only one in range.
  auto withField = [](const std::string& rec) {
    return bundleFromRecords({Record().chunk("T").chunk(arrayChunk({rec})).bytes()}, {});
  };
  // The same for a protocol record, again beside exactly one type.
  auto withProto = [](const std::string& rec) {
    return bundleFromRecords({typeRecord({"T", {}})}, {rec});
  };
  // Both wrappers must first accept a good record. Otherwise the failures below could come from
  // the wrapping rather than from the record under test.
  ASSERT_TRUE(valid(withField(good)));
  ASSERT_TRUE(valid(withProto(protoRecord({"p", 1, 0, 0}))));
  // A field record holds its name at 0, builtin type at 1, type index at 2 and tag at 3, and a
  // protocol record its name, tag, request and response at 0 to 3. A name must be a chunk and the
  // numbers inline, and a field needs exactly one of builtin type and type index. In the underfill
  // case, a one-byte record leaves a single byte that is too short to be another length.
  struct Case {
    const char* what;
    std::string bundle;
  } cases[] = {
      {"builtin and type index",
       withField(TaggedRecord().chunk(0, "a").value(1, 0).value(2, 0).value(3, 0).bytes())},
      {"builtin 4", withField(TaggedRecord().chunk(0, "a").value(1, 4).value(3, 0).bytes())},
      {"type index = count",
       withField(TaggedRecord().chunk(0, "a").value(2, 1).value(3, 0).bytes())},
      {"tag 6",
       withField(TaggedRecord().chunk(0, "a").value(1, 0).value(3, 0).value(6, 0).bytes())},
      {"chunk at tag 3", withField(TaggedRecord().chunk(0, "a").value(1, 0).chunk(3, "x").bytes())},
      {"inline name", withField(TaggedRecord().value(0, 1).value(1, 0).value(3, 0).bytes())},
      {"no name", withField(TaggedRecord().value(1, 0).value(3, 0).bytes())},
      {"no tag", withField(TaggedRecord().chunk(0, "a").value(1, 0).bytes())},
      {"no type", withField(TaggedRecord().chunk(0, "a").value(3, 0).bytes())},
      {"no descriptors", withField(Record().bytes() + "\0\0")},
      {"short field record", withField("\0")},
      {"type with three chunks",
       bundleFromRecords({Record().chunk("T").chunk("").chunk("").bytes()}, {})},
      {"inline type name", bundleFromRecords({Record().value(1).bytes()}, {})},
      {"fields overrun",
       bundleFromRecords({Record().chunk("T").chunk(le32(9) + "abc").bytes()}, {})},
      {"fields underfill",
       bundleFromRecords({Record().chunk("T").chunk(le32(1) + "ab").bytes()}, {})},
      {"inline group descriptor", Record().value(0).bytes()},
      {"protocol name inline", withProto(Record().value(0).value(1).bytes())},
      {"protocol tag chunk", withProto(Record().chunk("p").chunk("1").bytes())},
      {"protocol type chunk", withProto(Record().chunk("p").value(1).chunk("0").bytes())},
      {"protocol type beyond list", withProto(Record().chunk("p").value(1).value(1).bytes())},
      {"protocol position 4",
       withProto(Record().chunk("p").value(1).value(0).value(0).value(0).bytes())},
      {"protocol without tag", withProto(Record().chunk("p").bytes())},
      {"protocol without name", withProto(Record().skip(1).value(1).bytes())},
      {"protocol without descriptors", withProto(Record().bytes() + "\0\0")},
  };
  for (const auto& c : cases) EXPECT_FALSE(valid(c.bundle)) << c.what;
  // A skip at a later position is passed over.
  EXPECT_TRUE(valid(withProto(Record().chunk("p").value(1).value(0).value(0).skip(1).bytes())));
}

TEST(SchemaBundle, ThirdGroupChunkIsTheProtocolList) {
  // Both the second and third chunks hold a protocol list, but only the third one counts. "first"
  // is therefore not found, rather than merged with "third".
  Record g;
  g.chunk(arrayChunk({typeRecord({"T", {}})}));
  g.chunk(arrayChunk({protoRecord({"first", 1})}));
  g.chunk(arrayChunk({protoRecord({"third", 3, 0})}));
  Bundle b(g.bytes());
  ASSERT_NE(b.s, nullptr);
  EXPECT_EQ(b.s->protocol_count, 1);
  EXPECT_EQ(schema_prototag(b.s, "first"), -1);
  EXPECT_EQ(schema_prototag(b.s, "third"), 3);
}

TEST(SchemaBundle, LongNamesAndManyRecordsUseThePool) {
  std::vector<TypeSpec> types;
  for (int i = 0; i < 200; ++i) {
    // Each name has a different length, from 1500 to 1699 characters, about 320,000 bytes in
    // total. Storage for names has to grow while earlier pointers stay valid.
    types.push_back(
        {"type" + std::to_string(i), {{std::string(1500 + i, 'x'), 0, 2}, {"b", 1, 0}}});
  }
  Bundle b(buildBundle(types));
  ASSERT_NE(b.s, nullptr);
  EXPECT_EQ(b.s->type_count, 200);
  // The last type's name is 1500 + 199 characters long. A wrong copy or a missing terminator would
  // change the count.
  EXPECT_EQ(strlen(b.type("type199")->fields[0].name), 1699u);
  EXPECT_STREQ(b.type("type7")->fields[1].name, "b");
}

// ---------------------------------------------------------------- encoding

TEST(SchemaEncode, KnownByteVectors) {
  // A value from 0 to 32766 goes inline as (v + 1) * 2, so 5 becomes 12, or 0C. 32767 would give
  // 65536, which does not fit in two bytes, so it moves to a chunk behind a zero descriptor.
  // Negative values take a chunk as well.
  Bundle one(oneType({{"v", 0, 0}}));
  const struct schema_type* t = one.type("T");
  struct Case {
    int64_t v;
    const char* bytes;
  } ints[] = {
      {5, "01 00 0C 00"},
      {32766, "01 00 FE FF"},
      {32767, "01 00 00 00 04 00 00 00 FF 7F 00 00"},
      {-1, "01 00 00 00 04 00 00 00 FF FF FF FF"},
      {2147483648LL, "01 00 00 00 08 00 00 00 00 00 00 80 00 00 00 00"},
  };
  for (const auto& c : ints) EXPECT_EQ(encode(t, {{"v", c.v}}), c.bytes) << c.v;

  Bundle gap(oneType({{"a", 0, 0}, {"b", 3, 0}}));
  // An odd descriptor d skips (d + 1) / 2 tags: 03 passes over tags 1 and 2 to reach b on 3. Zero
  // is a value of its own here, sent as 02, and does not mean absent.
  EXPECT_EQ(encode(gap.type("T"), {{"a", 0}, {"b", 0}}), "03 00 02 00 03 00 02 00");
  // With a absent the gap starts at tag 0, so one skip of three tags, 05, covers a as well.
  EXPECT_EQ(encode(gap.type("T"), {{"b", 1}}), "02 00 05 00 04 00");

  Bundle str(oneType({{"s", 0, 2}}));
  EXPECT_EQ(encode(str.type("T"), {{"s", std::string("abc")}}), "01 00 00 00 03 00 00 00 61 62 63");
  // An empty string is dropped just like an absent one, so the receiver cannot tell the two apart.
  EXPECT_EQ(encode(str.type("T"), {{"s", std::string()}}), "00 00");

  Bundle ia(oneType({{"a", 0, 0, -1, true}}));
  // The chunk opens with the element width: 1 + 2 * 4 = 9 bytes.
  EXPECT_EQ(encode(ia.type("T"), {{"a", std::vector<int64_t>{1, 2}}}),
            "01 00 00 00 09 00 00 00 04 01 00 00 00 02 00 00 00");
  // The first element was already given as 4 bytes when the second turns out to need 8. It has to
  // be widened in place, and the width byte changed from 4 to 8: 1 + 2 * 8 = 17, or 11 hex.
  EXPECT_EQ(encode(ia.type("T"), {{"a", std::vector<int64_t>{1, 4294967296LL}}}),
            "01 00 00 00 11 00 00 00 08 01 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00");
  // Widening must keep the sign, so -2 is filled up with FF bytes. The -3 after the wide value
  // comes back from the callback as 4 bytes and is stretched too.
  EXPECT_EQ(encode(ia.type("T"), {{"a", std::vector<int64_t>{-2, 4294967296LL, -3}}}),
            "01 00 00 00 19 00 00 00 08 FE FF FF FF FF FF FF FF 00 00 00 00 01 00 00 00 "
            "FD FF FF FF FF FF FF FF");
  EXPECT_EQ(encode(ia.type("T"), {{"a", std::vector<int64_t>{}}}), "00 00");

  Bundle ba(oneType({{"a", 0, 1, -1, true}}));
  // Booleans take one byte each and have no width byte in front.
  EXPECT_EQ(encode(ba.type("T"), {{"a", std::vector<bool>{true, false}}}),
            "01 00 00 00 02 00 00 00 01 00");
  Bundle b(oneType({{"a", 0, 1}}));
  EXPECT_EQ(encode(b.type("T"), {{"a", true}}), "01 00 04 00");
  EXPECT_EQ(encode(b.type("T"), {{"a", false}}), "01 00 02 00");
}

TEST(SchemaEncode, StringArrayEndsAtAnEmptyElement) {
  Bundle b(oneType({{"a", 0, 2, -1, true}}));
  // The empty element returns 0 from the callback, which reads as the end of the array, so "b" is
  // never reached. The chunk holds only the length of "a" and its one byte, 5 in all.
  EXPECT_EQ(encode(b.type("T"), {{"a", Strings{"a", "", "b"}}}),
            "01 00 00 00 05 00 00 00 01 00 00 00 61");
  EXPECT_EQ(encode(b.type("T"), {{"a", Strings{""}}}), "00 00");
}

TEST(SchemaEncode, RoomIsCheckedBeforeTheCallback) {
  Bundle b(oneType({{"s", 0, 2}}));
  // Header of 4 bytes, no room for a chunk length: fails even though the value is absent.
  EXPECT_EQ(encode(b.type("T"), {}, 4), "FAIL");
  // Eight bytes cover the header of 4 and a chunk length of 4. The result is still only two bytes,
  // because the unused descriptor is dropped at the end.
  EXPECT_EQ(encode(b.type("T"), {}, 8), "00 00");
}

TEST(SchemaEncode, EveryTooSmallBufferFailsWithoutOverrun) {
  Bundle b(everyKindBundle());
  const struct schema_type* t = b.type("All");
  Msg m{{"i", int64_t(-7)},
        {"b", true},
        {"s", std::string("hello")},
        {"ia", std::vector<int64_t>{1, 2, 1LL << 40}},
        {"ba", std::vector<bool>{true, false, true}},
        {"sa", Strings{"x", "yy"}}};
  std::string full = encode(t, m);
  ASSERT_NE(full, "FAIL");
  int need = int(hex(full).size());
  // The encoder reserves room for the largest header before it knows which fields are present, so
  // a buffer of exactly the final size may still fail. Below that size it must fail. From there on
  // either outcome is accepted, but a success must give the same bytes.
  for (int size = 0; size < need + 40; ++size) {
    std::vector<char> exact(static_cast<size_t>(size));  // exactly sized, so ASan sees any overrun
    int r = schema_encode(t, exact.data(), size, msgCallback, &m);
    if (size < need) {
      EXPECT_EQ(r, -1) << size;
    }
    if (r >= 0) {
      EXPECT_EQ(toHex(std::string(exact.data(), size_t(r))), full) << size;
    }
  }
}

TEST(SchemaEncode, SecondFieldOnTheSameTagIsNotSent) {
  // Sending both would put the second one on tag 1 and every later field one tag too far.
  Bundle b(oneType({{"a", 0, 0}, {"b", 0, 0}, {"c", 1, 0}}));
  const struct schema_type* t = b.type("T");
  // b is passed over although it has a value: 04 is a = 1 and 08 is c = 3 on tag 1.
  EXPECT_EQ(encode(t, {{"a", 1}, {"b", 2}, {"c", 3}}), "02 00 04 00 08 00");
  // The tag is taken by the first field that has a value, so with a absent b is sent: 06 stands
  // for 2.
  EXPECT_EQ(encode(t, {{"b", 2}, {"c", 3}}), "02 00 06 00 08 00");
}

TEST(SchemaEncode, RefusedOrOddCallbackResultsFail) {
  Bundle b(everyKindBundle());
  const struct schema_type* t = b.type("All");
  std::vector<char> buf(256);
  // None of these is a size an integer may have, which is 4 or 8 with 0 for absent. 300 is also
  // larger than the whole buffer.
  for (int result : {-1, 3, 5, 9, 300}) {
    std::function<int(schema_field_args*)> f = [&](schema_field_args* a) {
      return a->length >= 8 || result < 0 ? result : 0;
    };
    int r = schema_encode(
        t, buf.data(), int(buf.size()),
        [](schema_field_args* a) {
          // The library takes a plain function pointer, so the capturing function travels through
          // ud and this captureless lambda calls it. f must outlive the encode call.
          return (*static_cast<std::function<int(schema_field_args*)>*>(a->ud))(a);
        },
        &f);
    EXPECT_EQ(r, -1) << result;
  }
}

// ---------------------------------------------------------------- decoding

TEST(SchemaDecode, ShortAndTrailingBytes) {
  Bundle b(oneType({{"v", 0, 0}}));
  const struct schema_type* t = b.type("T");
  Calls c;
  EXPECT_EQ(decode(t, hex("01"), &c), -1);
  EXPECT_EQ(decode(t, hex("01 00"), &c), -1);
  EXPECT_EQ(decode(t, hex("01 00 0C"), &c), -1);
  // Each message above is cut before its first descriptor is complete, and none of them may reach
  // the callback.
  EXPECT_TRUE(c.seen.empty());
  // The result is the number of bytes used. The two trailing bytes are left for the caller and are
  // no error.
  EXPECT_EQ(decode(t, hex("01 00 0C 00 99 98"), &c), 4);
  EXPECT_EQ(c.seen, Strings{"v[0]=5"});
  c.seen.clear();
  EXPECT_EQ(decode(t, hex("01 00 00 00 08 00 00 00 00 00 00 80 00 00 00 00"), &c), 16);
  EXPECT_EQ(decode(t, hex("01 00 00 00 04 00 00 00 FF FF FF FF"), &c), 12);
  EXPECT_EQ(c.seen, (Strings{"v[0]=2147483648", "v[0]=-1"}));
  EXPECT_EQ(decode(t, hex("01 00 00 00 02 00 00 00 01 00"), &c), -1);     // length 2
  EXPECT_EQ(decode(t, hex("01 00 00 00 05 00 00 00 01 00 00"), &c), -1);  // cut short
}

TEST(SchemaDecode, WrongFormsFail) {
  Bundle b(everyKindBundle());
  const struct schema_type* t = b.type("All");
  Calls c;
  // The second descriptor, always odd, skips to the field under test: 03 goes to tag 2, 09 to tag
  // 5 and 0D to tag 7. In the width 8 case, 4 bytes remain after the width byte, which is not a
  // whole element.
  struct Case {
    const char* what;
    const char* bytes;
  } cases[] = {
      {"inline string", "02 00 03 00 02 00"},  // skip tags 0-1, s inline
      {"boolean chunk", "02 00 01 00 00 00 01 00 00 00 01"},
      {"inline array", "02 00 09 00 02 00"},
      {"empty integer array", "02 00 09 00 00 00 00 00 00 00"},
      {"integer array width 3", "02 00 09 00 00 00 05 00 00 00 03 01 00 00 00"},
      {"width 8 that does not divide", "02 00 09 00 00 00 05 00 00 00 08 01 00 00 00"},
      {"string element cut short", "02 00 0D 00 00 00 05 00 00 00 02 00 00 00 61"},
      {"string element length cut", "02 00 0D 00 00 00 03 00 00 00 02 00 00"},
  };
  for (const auto& x : cases) EXPECT_EQ(decode(t, hex(x.bytes), &c), -1) << x.what;
  Bundle s(oneType({{"s", 0, 2}}));
  EXPECT_EQ(decode(s.type("T"), hex("01 00 02 00"), &c), -1);
}

TEST(SchemaDecode, ArraysAndUnknownTags) {
  Bundle b(oneType({{"a", 0, 0, -1, true}, {"f", 1, 1, -1, true}, {"s", 3, 2, -1, true}}));
  const struct schema_type* t = b.type("T");
  Calls c;
  EXPECT_EQ(decode(t, hex("01 00 00 00 05 00 00 00 04 01 00 00 00"), &c), 13);
  // Only f gets a default call. s is absent too, but its tag 3 is not below the field count of 3.
  EXPECT_EQ(c.seen, (Strings{"a[1]=1", "f[1]=default"}));
  c.seen.clear();
  EXPECT_EQ(decode(t, hex("01 00 00 00 05 00 00 00 03 01 00 00 00"), &c), -1);
  c.seen.clear();
  // f: booleans 1 0 2; tag 2 is unknown and skipped; s: "x", "".
  std::string msg =
      Record().skip(1).chunk(hex("01 00 02")).value(7).chunk(arrayChunk({"x", ""})).bytes();
  EXPECT_EQ(decode(t, msg, &c), int(msg.size()));
  // Present fields are reported in wire order and defaults follow, so a comes last despite having
  // the lowest tag. The boolean byte 2 is passed on as it is, and an empty string element is still
  // an element when decoding.
  EXPECT_EQ(c.seen, (Strings{"f[1]=1", "f[2]=0", "f[3]=2", "s[1]='x'", "s[2]=''", "a[1]=default"}));
  c.seen.clear();
  // A nonzero result for a string element must stop the decode, even though the bytes themselves
  // are well formed.
  c.refuse = 1;
  EXPECT_EQ(decode(t, Record().skip(3).chunk(arrayChunk({"x"})).bytes(), &c), -1);
}

TEST(SchemaDecode, ArrayCallsCarryTheElementCount) {
  Bundle b(oneType({{"a", 0, 0, -1, true}, {"f", 1, 1, -1, true}, {"s", 2, 2, -1, true}}));
  std::string msg = Record()
                        .chunk(hex("04 01 00 00 00 02 00 00 00"))
                        .chunk(hex("01 00 01"))
                        .chunk(arrayChunk({"x", "", "z", "w"}))
                        .bytes();
  std::vector<std::string> seen;
  std::function<int(schema_field_args*)> f = [&](schema_field_args* a) {
    seen.push_back(std::string(a->name) + std::to_string(a->index) + "/" +
                   std::to_string(a->count));
    return 0;
  };
  auto cb = [](schema_field_args* a) {
    return (*static_cast<std::function<int(schema_field_args*)>*>(a->ud))(a);
  };
  ASSERT_EQ(schema_decode(b.type("T"), msg.data(), int(msg.size()), cb, &f), int(msg.size()));
  // The first call already carries the full count. For integers it is (9 - 1) / 4 = 2 and for
  // booleans the chunk size, but strings vary in length, so their prefixes must be walked before
  // the first call.
  EXPECT_EQ(seen,
            (Strings{"a1/2", "a2/2", "f1/3", "f2/3", "f3/3", "s1/4", "s2/4", "s3/4", "s4/4"}));
}

TEST(SchemaDecode, DefaultCallsForAbsentArraysAndStrings) {
  Calls c;
  Bundle arr(oneType({{"a", 0, 0}, {"list", 1, 0, -1, true}, {"c", 2, 0}}));
  EXPECT_EQ(decode(arr.type("T"), hex("00 00"), &c), 2);
  // An absent array is announced once with index 1, as if for its first element. The absent
  // integers on either side get no call.
  EXPECT_EQ(c.seen, Strings{"list[1]=default"});
  c.seen.clear();
  Bundle str(oneType({{"a", 0, 0}, {"s", 1, 2}, {"b", 2, 1}, {"n", 3, 3}, {"t", 4, -1, 0}}));
  EXPECT_EQ(decode(str.type("T"), hex("01 00 02 00"), &c), 4);
  // Of the four absent fields only the string gets a default, with index 0. The boolean, the field
  // of builtin type 3 and the struct get none.
  EXPECT_EQ(c.seen, (Strings{"a[0]=0", "s[0]=default"}));
  c.seen.clear();
  Bundle far(oneType({{"a", 0, 0}, {"s", 5, 2}}));  // n = 2: tag 5 gets no default
  EXPECT_EQ(decode(far.type("T"), hex("00 00"), &c), 2);
  EXPECT_TRUE(c.seen.empty());
  // A present string gets no default, and a refused string fails the decode.
  EXPECT_EQ(decode(str.type("T"), hex("02 00 01 00 00 00 01 00 00 00 7A"), &c), 11);
  EXPECT_EQ(c.seen, Strings{"s[0]='z'"});
  c.refuse = 1;
  EXPECT_EQ(decode(str.type("T"), hex("02 00 01 00 00 00 01 00 00 00 7A"), &c), -1);
}

TEST(SchemaDecode, LargeTypesUseAHeapPresenceTable) {
  std::vector<FieldSpec> fields;
  for (int i = 0; i < 600; ++i) fields.push_back({"f" + std::to_string(i), i, 2});
  Bundle b(oneType(fields));
  Calls c;
  // The length is 2 for the count, 2 for the skip, 2 for the chunk's descriptor, 4 for its length
  // and 4 for "last", 14 in all.
  EXPECT_EQ(decode(b.type("T"), Record().skip(599).chunk("last").bytes(), &c), 14);
  // One present field and 599 defaults. Tags run from 0 to 599, all below the field count, so no
  // absent string misses its call.
  ASSERT_EQ(c.seen.size(), 600u);
  EXPECT_EQ(c.seen[0], "f599[0]='last'");
  EXPECT_EQ(c.seen[1], "f0[0]=default");
}

TEST(SchemaCodec, EncodeDecodeRoundTripOfEveryKind) {
  Bundle b(everyKindBundle());
  const struct schema_type* t = b.type("All");
  // 1 << 35 needs the 8-byte form, while the integer array stays at 4 bytes an element. The struct
  // fields are left out of the map, so only the two struct arrays, items and byid, come back as
  // defaults.
  Msg m{{"i", int64_t(1) << 35},
        {"b", false},
        {"s", std::string("text")},
        {"n", std::string("1.5")},
        {"ia", std::vector<int64_t>{0, -1, 70000}},
        {"ba", std::vector<bool>{false, true}},
        {"sa", Strings{"p", "q"}},
        {"na", Strings{"3", "4e2"}}};
  std::string bytes = hex(encode(t, m));
  Calls c;
  ASSERT_EQ(decode(t, bytes, &c), int(bytes.size()));
  EXPECT_EQ(c.seen,
            (Strings{"i[0]=34359738368", "b[0]=0", "s[0]='text'", "n[0]='1.5'", "ia[1]=0",
                     "ia[2]=-1", "ia[3]=70000", "ba[1]=0", "ba[2]=1", "sa[1]='p'", "sa[2]='q'",
                     "na[1]='3'", "na[2]='4e2'", "items[1]=default", "byid[1]=default"}));
}
