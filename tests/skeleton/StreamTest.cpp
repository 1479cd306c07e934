// The skeleton byte stream against known byte vectors, and its behaviour at the end of the data.
#include "skeleton/Stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "support/TestSupport.h"

namespace {

// Taking int lets values such as 0xFF be listed without a narrowing error, and the cast keeps
// their low eight bits. Zero bytes are kept too, where a string built from a plain literal would
// end at the first one.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

TEST(StreamTest, FixedWidthIntegers) {
  // The bytes are big-endian and used 4 + 4 + 2 + 2. The shorts must be sign-extended: 0xFFFE is
  // -2, not 65534, and 0x8000 is the lowest value, -32768.
  Stream a(bytes({0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFE, 0x80, 0x00}));
  EXPECT_EQ(a.readInt(), 1);
  EXPECT_EQ(a.readInt(), -2);
  EXPECT_EQ(a.readShort(), -2);
  EXPECT_EQ(a.readShort(), -32768);
  // Reading exactly up to the end is not a failure: nothing remains, yet the flag stays false
  // until a read asks for more than there is.
  EXPECT_FALSE(a.exhausted());
  EXPECT_EQ(a.remaining(), 0);
}

TEST(StreamTest, Floats) {
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    std::string in;
    float want;
  } cases[] = {
      {bytes({0x3F, 0x80, 0x00, 0x00}), 1.0f},
      {bytes({0xC0, 0x00, 0x00, 0x00}), -2.0f},
      {bytes({0x00, 0x00, 0x00, 0x01}), std::numeric_limits<float>::denorm_min()},
      {bytes({0x00, 0x7F, 0xFF, 0xFF}), std::nextafter(std::numeric_limits<float>::min(), 0.0f)},
      {bytes({0x7F, 0x7F, 0xFF, 0xFF}), std::numeric_limits<float>::max()},
      {bytes({0x7F, 0x80, 0x00, 0x00}), inf},
      {bytes({0x7F, 0xC0, 0x00, 0x00}), inf},  // NaN pattern
      {bytes({0xFF, 0x80, 0x00, 0x01}), -inf},
      {bytes({0x80, 0x00, 0x00, 0x00}), -0.0f},
  };
  for (const auto& c : cases) {
    Stream s(c.in);
    float got = s.readFloat();
    // A NaN never compares equal, not even to itself, so the NaN patterns in the table pass only
    // if the reader turns them into an infinity with the sign of the pattern.
    EXPECT_EQ(got, c.want);
    // -0.0f == 0.0f holds, so the comparison above can't tell the two zeros apart; the sign bit
    // does.
    EXPECT_EQ(std::signbit(got), std::signbit(c.want));
  }
}

// Each byte carries seven bits, lowest group first, and its top bit says that another follows:
// 0x80 0x01 is 0 + (1 << 7) = 128. With optimizePositive false the raw value is zigzag-coded, so 3
// becomes -2 and 4 becomes 2, and 0xFFFFFFFF becomes the lowest int32_t instead of -1.
TEST(StreamTest, Varints) {
  struct Case {
    std::string in;
    bool optimizePositive;
    int32_t want;
    int32_t used;
  } cases[] = {
      {bytes({0x7F}), true, 127, 1},
      {bytes({0x80, 0x01}), true, 128, 2},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), true, -1, 5},
      {bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), false, std::numeric_limits<int32_t>::min(), 5},
      {bytes({0x03}), false, -2, 1},
      {bytes({0x00}), false, 0, 1},
      {bytes({0x01}), false, -1, 1},
      {bytes({0x02}), false, 1, 1},
      {bytes({0x04}), false, 2, 1},
      // The fifth byte gives all its bits (those past bit 31 drop) and no sixth byte is read.
      {bytes({0x80, 0x80, 0x80, 0x80, 0xFF, 0x01}), true, static_cast<int32_t>(0xF0000000u), 5},
  };
  for (const auto& c : cases) {
    Stream s(c.in);
    EXPECT_EQ(s.readInt(c.optimizePositive), c.want);
    // The last case holds six bytes, so a reader that followed the fifth byte's continuation bit
    // would stop at 6 here.
    EXPECT_EQ(s.position(), c.used);
    EXPECT_FALSE(s.exhausted());
  }
}

// The leading number is the character count plus one, so 0x04 announces three characters, and both
// 0 and 1 give an empty text. It counts characters, not bytes: after 0x03 come the two bytes of
// one character and then 'A'.
TEST(StreamTest, Texts) {
  struct Case {
    std::string in;
    std::string want;
  } cases[] = {
      {bytes({0x04, 'a', 'b', 'c'}), "abc"},
      {bytes({0x00}), ""},
      {bytes({0x01}), ""},
      {bytes({0x03, 0xC3, 0xA9, 0x41}),
       "\xC3\xA9"
       "A"},
      {bytes({0x03, 0xE2, 0x82, 0xAC, 'x'}),
       "\xE2\x82\xAC"
       "x"},
      // Stray continuation and four-byte lead bytes count as a character and add nothing.
      {bytes({0x04, 0x80, 'A', 0xF0}), "A"},
  };
  for (const auto& c : cases) {
    Stream s(c.in);
    EXPECT_EQ(s.readString(), c.want);
    EXPECT_EQ(s.remaining(), 0);
    EXPECT_FALSE(s.exhausted());
  }
}

TEST(StreamTest, Arrays) {
  Stream f(bytes({0x02, 0x40, 0x00, 0x00, 0x00, 0x40, 0x80, 0x00, 0x00}));
  // The second argument scales each element: the stored 2.0 and 4.0 come back as 1.0 and 2.0.
  EXPECT_EQ(readFloatArray(f, 0.5f), (std::vector<float>{1.0f, 2.0f}));
  Stream s(bytes({0x03, 0x00, 0x01, 0xFF, 0xFF, 0x7F, 0xFF}));
  EXPECT_EQ(readShortArray(s), (std::vector<int16_t>{1, -1, 32767}));
  // Int elements are varints without zigzag, so four bytes after the count hold three values, 128
  // taking two of them.
  Stream i(bytes({0x03, 0x05, 0x80, 0x01, 0x00}));
  EXPECT_EQ(readIntArray(i), (std::vector<int32_t>{5, 128, 0}));
  Stream empty(bytes({0x00}));
  EXPECT_TRUE(readFloatArray(empty, 1).empty());
  EXPECT_FALSE(empty.exhausted());
}

// Each read needs more than is left: it yields zero, moves to the end and every later read is zero.
TEST(StreamTest, ShortReadsExhaustTheStream) {
  struct Case {
    const char* what;
    std::string in;
    // Wrapping the check in a function lets reads with different result types share one table;
    // each one compares with its own zero or empty value.
    std::function<bool(Stream&)> readIsZero;
  } cases[] = {
      {"int32 from 3 bytes", bytes({1, 2, 3}), [](Stream& s) { return s.readInt() == 0; }},
      {"int16 from 1 byte", bytes({1}), [](Stream& s) { return s.readShort() == 0; }},
      {"float from 2 bytes", bytes({0x3F, 0x80}), [](Stream& s) { return s.readFloat() == 0; }},
      {"varint cut", bytes({0x80, 0x80}), [](Stream& s) { return s.readInt(true) == 0; }},
      {"text longer than data", bytes({0x05, 'a'}),
       [](Stream& s) { return s.readString().empty(); }},
      {"character cut", bytes({0x02, 0xC3}), [](Stream& s) { return s.readString().empty(); }},
      {"array count past data", bytes({0x40, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}),
       [](Stream& s) { return readIntArray(s).empty(); }},
      {"negative array count", bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x00}),
       [](Stream& s) { return readFloatArray(s, 1).empty(); }},
      {"float elements past data", bytes({0x02, 0x00, 0x00, 0x00, 0x00, 0x00}),
       [](Stream& s) { return readFloatArray(s, 1).empty(); }},
      {"missing file", std::string(), [](Stream& s) { return s.readByte() == 0; }},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    Stream s(c.in);
    EXPECT_TRUE(c.readIsZero(s));
    EXPECT_TRUE(s.exhausted());
    // The bytes that were too few are used up as well: after the int32 from 3 bytes the position
    // is 3, not 0. Otherwise the reads below would decode the leftovers as if they were data.
    EXPECT_EQ(s.position(), s.size());
    EXPECT_EQ(s.readByte(), 0);
    EXPECT_EQ(s.readInt(true), 0);
    EXPECT_EQ(s.readString(), "");
    EXPECT_TRUE(s.exhausted());
  }
}

// The count decodes as 64 + 4 * 128 + 61 * 16384 = 1,000,000, which would need 2,000,000 bytes of
// shorts.
TEST(StreamTest, HugeArrayCountExhaustsBeforeAllocating) {
  // 1,000,000 as a varint, then 17 bytes of data.
  std::string in = bytes({0xC0, 0x84, 0x3D});
  // Seventeen zero bytes would make eight whole shorts, so a reader that returned what it could
  // would give a non-empty array and fail the test.
  in.append(17, '\0');
  Stream s(in);
  EXPECT_TRUE(readShortArray(s).empty());
  EXPECT_TRUE(s.exhausted());
}

TEST(StreamTest, CreateReadsTheWholeFileOrNothing) {
  testsupport::TempDir dir;
  testsupport::writeFile(dir / "a.skel", bytes({0x00, 0x00, 0x00, 0x2A}));
  auto s = Stream::create((dir / "a.skel").string());
  EXPECT_EQ(s->size(), 4);
  EXPECT_EQ(s->readInt(), 42);

  // A missing file must still give a stream object, since the result is dereferenced unchecked. It
  // acts as an empty stream, and the failure shows in the flag after the first read.
  auto missing = Stream::create((dir / "missing.skel").string());
  EXPECT_EQ(missing->size(), 0);
  EXPECT_EQ(missing->readInt(true), 0);
  EXPECT_TRUE(missing->exhausted());
}

}  // namespace
