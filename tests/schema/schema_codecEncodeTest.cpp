// Message encoding against known byte vectors.
#include <gtest/gtest.h>

#include <functional>

#include "schema/schemaTestSupport.h"

using namespace schematest;

TEST(schema_codecEncodeTest, KnownByteVectors) {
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
  EXPECT_EQ(encode(gap.type("T"), {{"a", 0}, {"b", 0}}), "03 00 02 00 03 00 02 00");
  EXPECT_EQ(encode(gap.type("T"), {{"b", 1}}), "02 00 05 00 04 00");

  Bundle str(oneType({{"s", 0, 2}}));
  EXPECT_EQ(encode(str.type("T"), {{"s", std::string("abc")}}), "01 00 00 00 03 00 00 00 61 62 63");
  EXPECT_EQ(encode(str.type("T"), {{"s", std::string()}}), "00 00");

  Bundle ia(oneType({{"a", 0, 0, -1, true}}));
  EXPECT_EQ(encode(ia.type("T"), {{"a", std::vector<int64_t>{1, 2}}}),
            "01 00 00 00 09 00 00 00 04 01 00 00 00 02 00 00 00");
  EXPECT_EQ(encode(ia.type("T"), {{"a", std::vector<int64_t>{1, 4294967296LL}}}),
            "01 00 00 00 11 00 00 00 08 01 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00");
  EXPECT_EQ(encode(ia.type("T"), {{"a", std::vector<int64_t>{-2, 4294967296LL, -3}}}),
            "01 00 00 00 19 00 00 00 08 FE FF FF FF FF FF FF FF 00 00 00 00 01 00 00 00 "
            "FD FF FF FF FF FF FF FF");
  EXPECT_EQ(encode(ia.type("T"), {{"a", std::vector<int64_t>{}}}), "00 00");

  Bundle ba(oneType({{"a", 0, 1, -1, true}}));
  EXPECT_EQ(encode(ba.type("T"), {{"a", std::vector<bool>{true, false}}}),
            "01 00 00 00 02 00 00 00 01 00");
  Bundle b(oneType({{"a", 0, 1}}));
  EXPECT_EQ(encode(b.type("T"), {{"a", true}}), "01 00 04 00");
  EXPECT_EQ(encode(b.type("T"), {{"a", false}}), "01 00 02 00");
}

TEST(schema_codecEncodeTest, StringArrayEndsAtAnEmptyElement) {
  Bundle b(oneType({{"a", 0, 2, -1, true}}));
  EXPECT_EQ(encode(b.type("T"), {{"a", Strings{"a", "", "b"}}}),
            "01 00 00 00 05 00 00 00 01 00 00 00 61");
  EXPECT_EQ(encode(b.type("T"), {{"a", Strings{""}}}), "00 00");
}

TEST(schema_codecEncodeTest, RoomIsCheckedBeforeTheCallback) {
  Bundle b(oneType({{"s", 0, 2}}));
  // Header of 4 bytes, no room for a chunk length: fails even though the value is absent.
  EXPECT_EQ(encode(b.type("T"), {}, 4), "FAIL");
  EXPECT_EQ(encode(b.type("T"), {}, 8), "00 00");
}

TEST(schema_codecEncodeTest, EveryTooSmallBufferFailsWithoutOverrun) {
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

TEST(schema_codecEncodeTest, SecondFieldOnTheSameTagIsNotSent) {
  // Sending both would put the second one on tag 1 and every later field one tag too far.
  Bundle b(oneType({{"a", 0, 0}, {"b", 0, 0}, {"c", 1, 0}}));
  const struct schema_type* t = b.type("T");
  EXPECT_EQ(encode(t, {{"a", 1}, {"b", 2}, {"c", 3}}), "02 00 04 00 08 00");
  EXPECT_EQ(encode(t, {{"b", 2}, {"c", 3}}), "02 00 06 00 08 00");
}

TEST(schema_codecEncodeTest, RefusedOrOddCallbackResultsFail) {
  Bundle b(everyKindBundle());
  const struct schema_type* t = b.type("All");
  std::vector<char> buf(256);
  for (int result : {-1, 3, 5, 9, 300}) {
    std::function<int(schema_field_args*)> f = [&](schema_field_args* a) {
      return a->length >= 8 || result < 0 ? result : 0;
    };
    int r = schema_encode(
        t, buf.data(), int(buf.size()),
        [](schema_field_args* a) {
          return (*static_cast<std::function<int(schema_field_args*)>*>(a->ud))(a);
        },
        &f);
    EXPECT_EQ(r, -1) << result;
  }
}
