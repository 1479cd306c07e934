// The bundle reader against known byte vectors, hand-written and built.
#include <gtest/gtest.h>

#include "schema/schemaTestSupport.h"

using namespace schematest;

TEST(schemaTest, HandWrittenBundleReadsAndMatchesTheBuilder) {
  // Type "T" {a: integer, tag 0}; protocol "p", tag 1, request T.
  const std::string field = hex("04 00  00 00 02 00 01 00 02 00  01 00 00 00 61");
  const std::string type =
      hex("02 00 00 00 00 00  01 00 00 00 54  13 00 00 00") + hex("0F 00 00 00") + field;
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
  EXPECT_STREQ(t->fields[0].name, "a");
  EXPECT_EQ(t->fields[0].type, SCHEMA_TYPE_INTEGER);
  EXPECT_EQ(t->fields[0].mainindex, -1);
  EXPECT_EQ(schema_prototag(b.s, "p"), 1);
  EXPECT_STREQ(schema_protoname(b.s, 1), "p");
  EXPECT_EQ(schema_protoquery(b.s, 1, 0), t);
  EXPECT_EQ(schema_protoquery(b.s, 1, 1), nullptr);
  EXPECT_EQ(schema_protoquery(b.s, 1, 2), nullptr);
  EXPECT_EQ(schema_protoname(b.s, 2), nullptr);
  EXPECT_EQ(schema_prototag(b.s, "q"), -1);
  EXPECT_EQ(b.type("t"), nullptr);

  // Every cut of the bundle leaves some chunk short.
  for (size_t n = 0; n < bundle.size(); ++n) EXPECT_FALSE(valid(bundle.substr(0, n))) << n;
}

TEST(schemaTest, EmptyGroupNeedsFourBytes) {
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

TEST(schemaTest, TypeWithOnlyANameEncodesToAnEmptyMessage) {
  TypeSpec t{"Empty", {}, false};
  Bundle b(buildBundle({t}));
  const struct schema_type* st = b.type("Empty");
  ASSERT_NE(st, nullptr);
  EXPECT_EQ(st->field_count, 0);
  EXPECT_EQ(st->base_tag, 0);
  EXPECT_EQ(st->max_descriptors, 0);
  EXPECT_EQ(encode(st, {}), "00 00");
}

TEST(schemaTest, BaseTagAndMaxDescriptors) {
  struct Case {
    std::vector<int> tags;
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
  EXPECT_FALSE(valid(oneType({{"a", 1, 0}, {"b", 0, 0}})));
}

TEST(schemaTest, FindtagDenseAndSparse) {
  Bundle dense(oneType({{"a", 3, 0}, {"b", 4, 0}, {"c", 5, 0}}));
  const struct schema_type* t = dense.type("T");
  EXPECT_EQ(findtag(t, 3), &t->fields[0]);
  EXPECT_EQ(findtag(t, 5), &t->fields[2]);
  EXPECT_EQ(findtag(t, 2), nullptr);
  EXPECT_EQ(findtag(t, 6), nullptr);
  Bundle sparse(oneType({{"a", 0, 0}, {"b", 4, 0}, {"c", 9, 0}, {"d", 30, 0}}));
  t = sparse.type("T");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(findtag(t, t->fields[i].tag), &t->fields[i]);
  for (int tag : {-1, 1, 5, 31}) EXPECT_EQ(findtag(t, tag), nullptr);
  Bundle repeated(oneType({{"a", 1, 0}, {"b", 1, 0}, {"c", 3, 0}}));
  t = repeated.type("T");
  EXPECT_EQ(findtag(t, 2), nullptr);
  EXPECT_EQ(findtag(t, 3), &t->fields[2]);
}

TEST(schemaTest, FieldKindsAndStructReferences) {
  Bundle b(everyKindBundle());
  ASSERT_NE(b.s, nullptr);
  const struct schema_type* all = b.type("All");
  const struct schema_type* item = b.type("Item");
  ASSERT_TRUE(all && item);
  EXPECT_EQ(all->fields[4].type, SCHEMA_TYPE_STRUCT);
  EXPECT_EQ(all->fields[4].subtype, item);
  EXPECT_EQ(all->fields[5].type, SCHEMA_TYPE_INTEGER | SCHEMA_TYPE_ARRAY);
  EXPECT_EQ(all->fields[10].type, SCHEMA_TYPE_STRUCT | SCHEMA_TYPE_ARRAY);
  EXPECT_EQ(all->fields[10].mainindex, 0);
  EXPECT_EQ(all->fields[11].subtype, all);  // a type may refer to itself
  EXPECT_EQ(all->base_tag, -1);
  EXPECT_EQ(all->max_descriptors, 13);
  EXPECT_EQ(schema_protoquery(b.s, 5, 0), nullptr);  // name, tag, skip, response
  EXPECT_EQ(schema_protoquery(b.s, 5, 1), all);
  EXPECT_EQ(schema_protoquery(b.s, 2, 0), nullptr);
  EXPECT_STREQ(schema_protoname(b.s, 5), "push");
}

TEST(schemaTest, InvalidFieldAndProtocolRecordsFailTheBundle) {
  const std::string good = fieldRecord({"a", 0, 0});
  auto withField = [](const std::string& rec) {
    return bundleFromRecords({Record().chunk("T").chunk(arrayChunk({rec})).bytes()}, {});
  };
  auto withProto = [](const std::string& rec) {
    return bundleFromRecords({typeRecord({"T", {}})}, {rec});
  };
  ASSERT_TRUE(valid(withField(good)));
  ASSERT_TRUE(valid(withProto(protoRecord({"p", 1, 0, 0}))));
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

TEST(schemaTest, ThirdGroupChunkIsTheProtocolList) {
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

TEST(schemaTest, LongNamesAndManyRecordsUseThePool) {
  std::vector<TypeSpec> types;
  for (int i = 0; i < 200; ++i) {
    types.push_back(
        {"type" + std::to_string(i), {{std::string(1500 + i, 'x'), 0, 2}, {"b", 1, 0}}});
  }
  Bundle b(buildBundle(types));
  ASSERT_NE(b.s, nullptr);
  EXPECT_EQ(b.s->type_count, 200);
  EXPECT_EQ(strlen(b.type("type199")->fields[0].name), 1699u);
  EXPECT_STREQ(b.type("type7")->fields[1].name, "b");
}
