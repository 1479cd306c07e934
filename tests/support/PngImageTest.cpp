// The PNG reader on pictures written here, row by row with each of the five filters, and the
// colour-block search on them.
#include "support/PngImage.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>

namespace {

using testsupport::decodePNG;
using testsupport::findBlock;
using testsupport::Image;
using testsupport::Point;

void put32(std::string& out, uint32_t v) {
  for (int shift : {24, 16, 8, 0}) out += static_cast<char>((v >> shift) & 0xFF);
}

// The length counts only the data while the CRC covers type and data, which is how the reader
// checks them.
void chunk(std::string& out, const std::string& type, const std::string& data) {
  put32(out, static_cast<uint32_t>(data.size()));
  std::string body = type + data;
  out += body;
  put32(out,
        static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
}

// The reader's own predictor sits in an unnamed namespace and can't be called from here. Both must
// break ties in the same order, or rows with filter 4 would not survive the round trip.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// The header values may contradict the pixel data. encode() writes them as told and with a correct
// CRC, so a test can reach one particular refusal in the reader.
struct Encoding {
  int channels = 3;       // 3: RGB, 4: RGBA
  int bitDepth = 8;       // what IHDR says
  int colourType = -1;    // what IHDR says; -1: from channels
  int interlace = 0;      // what IHDR says
  int filterOffset = 0;   // row y is filtered with (y + filterOffset) % 5
  bool splitIDAT = true;  // the data in two IDAT chunks
};

// Writes `image` as a PNG, row y filtered with type (y + offset) % 5.
std::string encode(const Image& image, const Encoding& e = {}) {
  int ch = e.channels;
  size_t stride = static_cast<size_t>(image.width) * ch;
  std::string raw;
  std::vector<uint8_t> prev(stride, 0), row(stride);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x)
      for (int c = 0; c < ch; ++c) row[x * ch + c] = image.rgba[(y * image.width + x) * 4 + c];
    // With filterOffset 3, row 4 gets filter 7 % 5 = 2.
    int filter = (y + e.filterOffset) % 5;
    raw += static_cast<char>(filter);
    for (size_t i = 0; i < stride; ++i) {
      int a = i >= static_cast<size_t>(ch) ? row[i - ch] : 0;
      int b = prev[i];
      int c = i >= static_cast<size_t>(ch) ? prev[i - ch] : 0;
      // The neighbours are unfiltered bytes, the same values the reader has already rebuilt when
      // it reaches this position.
      int base[] = {0, a, b, (a + b) / 2, paeth(a, b, c)};
      // The cast keeps the low eight bits: 5 - 10 is stored as 251, and the reader's 251 + 10
      // wraps back to 5.
      raw += static_cast<char>(row[i] - base[filter]);
    }
    prev = row;
  }
  // size goes in as the worst-case capacity and comes out as the length really written, so the
  // string is cut to it afterwards.
  uLongf size = compressBound(raw.size());
  std::string z(size, '\0');
  compress(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           raw.size());
  z.resize(size);
  std::string png("\x89PNG\r\n\x1A\n", 8);
  std::string ihdr;
  put32(ihdr, image.width);
  put32(ihdr, image.height);
  ihdr += static_cast<char>(e.bitDepth);
  ihdr += static_cast<char>(e.colourType >= 0 ? e.colourType : (ch == 4 ? 6 : 2));
  // Zero for both the compression and the filter method. With them the header comes to the 13
  // bytes the reader insists on.
  ihdr += std::string(2, '\0');
  ihdr += static_cast<char>(e.interlace);
  chunk(png, "IHDR", ihdr);
  chunk(png, "tEXt", std::string("Comment\0ours", 12));  // an ancillary chunk is passed over
  // The cut falls in the middle of the zlib stream, so neither half can be inflated alone and the
  // reader has to join them.
  size_t half = e.splitIDAT ? z.size() / 2 : z.size();
  chunk(png, "IDAT", z.substr(0, half));
  if (half < z.size()) chunk(png, "IDAT", z.substr(half));
  chunk(png, "IEND", "");
  return png;
}

// A picture with every byte value in every channel, so each filter's arithmetic wraps.
Image noise(int w, int h, bool opaque) {
  Image im{w, h, std::vector<uint8_t>(static_cast<size_t>(w) * h * 4)};
  // The fixed seed gives the same picture in every run.
  uint32_t s = 12345;
  for (auto& b : im.rgba) {
    s = s * 1103515245 + 12345;
    // The middle bits are used because the lowest bits of such a generator repeat after a few
    // steps.
    b = static_cast<uint8_t>(s >> 16);
  }
  // An RGB file stores no alpha and the reader fills in 255, so only an opaque picture can compare
  // equal after a three-channel round trip.
  if (opaque)
    for (size_t i = 3; i < im.rgba.size(); i += 4) im.rgba[i] = 255;
  return im;
}

// Nothing is clipped: the rectangle must lie inside the picture.
void fill(Image& im, int x0, int y0, int w, int h, uint32_t rgb) {
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      uint8_t* p = &im.rgba[(y * im.width + x) * 4];
      p[0] = rgb >> 16;
      p[1] = (rgb >> 8) & 0xFF;
      p[2] = rgb & 0xFF;
      p[3] = 255;
    }
}

TEST(PngImageTest, ReadsRgbAndRgbaWithEveryRowFilter) {
  for (int channels : {3, 4}) {
    // Eleven rows use each filter at least twice, and the five offsets put each filter once on the
    // first row, where the row above counts as zeros.
    for (int offset = 0; offset < 5; ++offset) {
      Image original = noise(13, 11, channels == 3);
      Encoding e;
      e.channels = channels;
      e.filterOffset = offset;
      e.splitIDAT = offset % 2 == 0;
      std::string error;
      auto read = decodePNG(encode(original, e), &error);
      // An assertion that stops the test, because the lines below dereference the result.
      ASSERT_TRUE(read) << error;
      EXPECT_EQ(read->width, 13);
      EXPECT_EQ(read->height, 11);
      EXPECT_EQ(read->rgba, original.rgba) << channels << " channels, filters from " << offset;
    }
  }
}

TEST(PngImageTest, RefusesWhatItDoesNotRead) {
  Image im = noise(4, 3, true);
  std::string good = encode(im);
  struct Case {
    const char* what;
    std::function<std::string()> make;
    const char* says;
  } cases[] = {
      {"not a PNG", [] { return std::string("GIF89a...."); }, "signature"},
      {"cut short", [&] { return good.substr(0, good.size() - 20); }, "chunk"},
      {"a flipped bit",
       [&] {
         std::string s = good;
         // Signature and IHDR take 8 + 25 = 33 bytes, so byte 40 is the last letter of the tEXt
         // chunk's type. The length field stays intact, and the CRC check is what notices the
         // change.
         s[40] ^= 1;
         return s;
       },
       "CRC"},
      {"16-bit",
       [&] {
         Encoding e;
         e.bitDepth = 16;
         return encode(im, e);
       },
       "bit depth"},
      {"palette",
       [&] {
         Encoding e;
         e.colourType = 3;
         return encode(im, e);
       },
       "colour type"},
      {"interlaced",
       [&] {
         Encoding e;
         e.interlace = 1;
         return encode(im, e);
       },
       "interlaced"},
      {"data for fewer rows",
       [&] {
         // The first 33 bytes are the signature and the IHDR chunk. Each chunk has its own CRC, so
         // the spliced file passes those checks and fails only on inflating: two rows give 26
         // bytes where three need 39.
         Image small = noise(4, 2, true);
         std::string s = encode(small);
         std::string big = encode(im);
         // The 4×3 header over the 4×2 picture's data.
         return big.substr(0, 33) + s.substr(33);
       },
       "image data"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(decodePNG(c.make(), &error)) << c.what;
    // Matching the reason shows that the picture was refused for the fault under test and not for
    // some other one.
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
  }
}

TEST(PngImageTest, FindsTheTopLeftBlockOfAColour) {
  Image im{40, 30, std::vector<uint8_t>(40 * 30 * 4, 255)};
  fill(im, 3, 5, 8, 6, 0xFF00FF);    // the block looked for
  fill(im, 20, 2, 8, 5, 0xFF00FF);   // one row short of it: higher, but not a match
  // The channels differ from 0xFF00FF by 2, 2 and 1, so the block matches at tolerance 2 and not
  // at 1.
  fill(im, 20, 20, 9, 7, 0xFD02FE);  // near the colour, a little bigger
  auto png = decodePNG(encode(im));
  ASSERT_TRUE(png);
  EXPECT_EQ(findBlock(*png, 8, 6, 0xFF00FF), (Point{3, 5}));
  // With only five rows asked for, the shorter block at (20, 2) qualifies and wins because it lies
  // higher.
  EXPECT_EQ(findBlock(*png, 8, 5, 0xFF00FF), (Point{20, 2}));
  EXPECT_EQ(findBlock(*png, 9, 6, 0xFF00FF), std::nullopt);
  EXPECT_EQ(findBlock(*png, 9, 7, 0xFF00FF, 2), (Point{20, 20}));
  EXPECT_EQ(findBlock(*png, 9, 7, 0xFF00FF, 1), std::nullopt);
  EXPECT_EQ(findBlock(*png, 41, 1, 0xFFFFFF), std::nullopt);  // wider than the picture
}

}  // namespace
