// Message decoding against known byte vectors.
#include <gtest/gtest.h>

#include <functional>

#include "schema/schemaTestSupport.h"

using namespace schematest;

TEST(schema_codecDecodeTest, ShortAndTrailingBytes) {
  Bundle b(oneType({{"v", 0, 0}}));
  const struct schema_type* t = b.type("T");
  Calls c;
  EXPECT_EQ(decode(t, hex("01"), &c), -1);
  EXPECT_EQ(decode(t, hex("01 00"), &c), -1);
  EXPECT_EQ(decode(t, hex("01 00 0C"), &c), -1);
  EXPECT_TRUE(c.seen.empty());
  EXPECT_EQ(decode(t, hex("01 00 0C 00 99 98"), &c), 4);
  EXPECT_EQ(c.seen, Strings{"v[0]=5"});
  c.seen.clear();
  EXPECT_EQ(decode(t, hex("01 00 00 00 08 00 00 00 00 00 00 80 00 00 00 00"), &c), 16);
  EXPECT_EQ(decode(t, hex("01 00 00 00 04 00 00 00 FF FF FF FF"), &c), 12);
  EXPECT_EQ(c.seen, (Strings{"v[0]=2147483648", "v[0]=-1"}));
  EXPECT_EQ(decode(t, hex("01 00 00 00 02 00 00 00 01 00"), &c), -1);     // length 2
  EXPECT_EQ(decode(t, hex("01 00 00 00 05 00 00 00 01 00 00"), &c), -1);  // cut short
}

TEST(schema_codecDecodeTest, WrongFormsFail) {
  Bundle b(everyKindBundle());
  const struct schema_type* t = b.type("All");
  Calls c;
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

TEST(schema_codecDecodeTest, ArraysAndUnknownTags) {
  Bundle b(oneType({{"a", 0, 0, -1, true}, {"f", 1, 1, -1, true}, {"s", 3, 2, -1, true}}));
  const struct schema_type* t = b.type("T");
  Calls c;
  EXPECT_EQ(decode(t, hex("01 00 00 00 05 00 00 00 04 01 00 00 00"), &c), 13);
  EXPECT_EQ(c.seen, (Strings{"a[1]=1", "f[1]=default"}));
  c.seen.clear();
  EXPECT_EQ(decode(t, hex("01 00 00 00 05 00 00 00 03 01 00 00 00"), &c), -1);
  c.seen.clear();
  // f: booleans 1 0 2; tag 2 is unknown and skipped; s: "x", "".
  std::string msg =
      Record().skip(1).chunk(hex("01 00 02")).value(7).chunk(arrayChunk({"x", ""})).bytes();
  EXPECT_EQ(decode(t, msg, &c), int(msg.size()));
  EXPECT_EQ(c.seen, (Strings{"f[1]=1", "f[2]=0", "f[3]=2", "s[1]='x'", "s[2]=''", "a[1]=default"}));
  c.seen.clear();
  c.refuse = 1;
  EXPECT_EQ(decode(t, Record().skip(3).chunk(arrayChunk({"x"})).bytes(), &c), -1);
}

TEST(schema_codecDecodeTest, ArrayCallsCarryTheElementCount) {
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
  EXPECT_EQ(seen,
            (Strings{"a1/2", "a2/2", "f1/3", "f2/3", "f3/3", "s1/4", "s2/4", "s3/4", "s4/4"}));
}

TEST(schema_codecDecodeTest, DefaultCallsForAbsentArraysAndStrings) {
  Calls c;
  Bundle arr(oneType({{"a", 0, 0}, {"list", 1, 0, -1, true}, {"c", 2, 0}}));
  EXPECT_EQ(decode(arr.type("T"), hex("00 00"), &c), 2);
  EXPECT_EQ(c.seen, Strings{"list[1]=default"});
  c.seen.clear();
  Bundle str(oneType({{"a", 0, 0}, {"s", 1, 2}, {"b", 2, 1}, {"n", 3, 3}, {"t", 4, -1, 0}}));
  EXPECT_EQ(decode(str.type("T"), hex("01 00 02 00"), &c), 4);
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

TEST(schema_codecDecodeTest, LargeTypesUseAHeapPresenceTable) {
  std::vector<FieldSpec> fields;
  for (int i = 0; i < 600; ++i) fields.push_back({"f" + std::to_string(i), i, 2});
  Bundle b(oneType(fields));
  Calls c;
  EXPECT_EQ(decode(b.type("T"), Record().skip(599).chunk("last").bytes(), &c), 14);
  ASSERT_EQ(c.seen.size(), 600u);
  EXPECT_EQ(c.seen[0], "f599[0]='last'");
  EXPECT_EQ(c.seen[1], "f0[0]=default");
}
