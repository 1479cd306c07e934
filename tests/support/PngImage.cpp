/*
 * Turns a PNG held in memory into RGBA pixels and searches such pictures for blocks of one colour.
 * The decoder walks the chunks, checking each length and CRC before using the data, and joins the
 * IDAT parts into one zlib stream. That stream is inflated in a single step to the exact size the
 * header implies, and then the row filters are undone from top to bottom, as each row may depend
 * on the one above. A failure at any point gives no image, only a reason. The search reads pixels
 * through the bounds-checked comparison, and no state is kept between calls.
 */
#include "support/PngImage.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>

namespace testsupport {

namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// 67,108,864 pixels, at most 256 MiB as RGBA. The limit also keeps width and height within int and
// the inflated size within zlib's 32-bit counters.
constexpr uint64_t kMaxPixels = uint64_t(1) << 26;

uint32_t be32(const unsigned char* p) {
  return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Returns whichever neighbour is nearest to a + b - c, with ties going to a, then b. For a = 10, b
// = 20, c = 15 the estimate is 15, so c wins. The tie order must match the encoder's or the rows
// decode wrongly.
int paeth(int a, int b, int c) {
  int p = a + b - c;
  int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return a;
  return pb <= pc ? b : c;
}

// Inflates exactly `size` bytes; false for a broken stream, or one shorter or longer.
bool inflateAll(const std::string& in, std::vector<uint8_t>& out, size_t size) {
  out.assign(size, 0);
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  z.avail_in = static_cast<uInt>(in.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(size);
  int rc = inflate(&z, Z_FINISH);
  // The end of the stream rules out data that is cut or too long for the buffer; a full buffer
  // rules out data that is too short.
  bool ok = rc == Z_STREAM_END && z.avail_out == 0;
  inflateEnd(&z);
  return ok;
}

}  // namespace

uint32_t Image::rgb(int x, int y) const {
  // There is no bounds check, so callers must pass a pixel inside the picture.
  const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
  return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
}

std::optional<Image> decodePNG(std::string_view png, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<Image> {
    if (error) *error = why;
    return std::nullopt;
  };
  const auto* bytes = reinterpret_cast<const unsigned char*>(png.data());
  if (png.size() < 8 || std::memcmp(bytes, kSignature, 8) != 0) return fail("no PNG signature");
  size_t pos = 8;
  Image image;
  int channels = 0;
  bool header = false, end = false;
  std::string compressed;
  while (!end) {
    // Length, type and CRC take 12 bytes even in an empty chunk. pos never passes the end, so the
    // subtraction can't wrap.
    if (png.size() - pos < 12) return fail("truncated chunk");
    uint32_t length = be32(bytes + pos);
    // Comparing with what is left, rather than adding length to pos, keeps a huge length from
    // overflowing.
    if (length > png.size() - pos - 12) return fail("chunk longer than the file");
    std::string_view type(png.data() + pos + 4, 4);
    const unsigned char* data = bytes + pos + 8;
    // The CRC covers the type and the data but not the length field, hence the start at pos + 4.
    uint32_t crc = static_cast<uint32_t>(crc32(0, bytes + pos + 4, length + 4));
    if (crc != be32(data + length)) return fail("bad CRC in " + std::string(type));
    if (!header && type != "IHDR") return fail("IHDR is not first");
    if (type == "IHDR") {
      if (header || length != 13) return fail("bad IHDR");
      header = true;
      uint32_t w = be32(data), h = be32(data + 4);
      if (w == 0 || h == 0 || uint64_t(w) * h > kMaxPixels) return fail("bad size");
      if (data[8] != 8) return fail("bit depth is not 8");
      if (data[9] == 2) {
        channels = 3;
      } else if (data[9] == 6) {
        channels = 4;
      } else {
        return fail("colour type is not RGB or RGBA");
      }
      if (data[10] != 0 || data[11] != 0) return fail("unknown compression or filter method");
      if (data[12] != 0) return fail("interlaced");
      image.width = static_cast<int>(w);
      image.height = static_cast<int>(h);
    } else if (type == "IDAT") {
      compressed.append(reinterpret_cast<const char*>(data), length);
    } else if (type == "IEND") {
      end = true;
    } else if (!(type[0] & 0x20)) {
      // Bit 0x20 of the first letter marks a chunk that may be skipped: 't' in tEXt (0x74) has it,
      // 'P' in PLTE (0x50) does not.
      return fail("unknown critical chunk " + std::string(type));
    }
    pos += 12 + length;
  }
  size_t stride = static_cast<size_t>(image.width) * channels;
  std::vector<uint8_t> raw;
  // Each row is preceded by one filter byte: 13 RGB pixels take 39 + 1 bytes.
  if (!inflateAll(compressed, raw, (stride + 1) * image.height)) return fail("bad image data");
  // The row above the first one counts as all zeros.
  std::vector<uint8_t> prev(stride, 0), row(stride);
  image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* in = &raw[y * (stride + 1)];
    int filter = in[0];
    ++in;
    for (size_t i = 0; i < stride; ++i) {
      // The left neighbour comes from the decoded row, so bytes must be rebuilt from left to
      // right.
      int a = i >= static_cast<size_t>(channels) ? row[i - channels] : 0;
      int b = prev[i];
      int c = i >= static_cast<size_t>(channels) ? prev[i - channels] : 0;
      int base = 0;
      switch (filter) {
        case 0:
          base = 0;
          break;
        case 1:
          base = a;
          break;
        case 2:
          base = b;
          break;
        case 3:
          base = (a + b) / 2;
          break;
        case 4:
          base = paeth(a, b, c);
          break;
        default:
          return fail("unknown row filter " + std::to_string(filter));
      }
      // The sum wraps modulo 256: 250 + 10 gives 4.
      row[i] = static_cast<uint8_t>(in[i] + base);
    }
    for (int x = 0; x < image.width; ++x) {
      uint8_t* out = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
      std::memcpy(out, &row[static_cast<size_t>(x) * channels], channels);
      if (channels == 3) out[3] = 255;
    }
    std::swap(prev, row);
  }
  return image;
}

bool pixelIs(const Image& image, int x, int y, uint32_t rgb, int tolerance) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return false;
  uint32_t p = image.rgb(x, y);
  for (int shift : {16, 8, 0}) {
    int d = static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
    if (std::abs(d) > tolerance) return false;
  }
  return true;
}

std::optional<Point> findBlock(const Image& image, int w, int h, uint32_t rgb, int tolerance) {
  if (w < 1 || h < 1 || w > image.width || h > image.height) return std::nullopt;
  // run[y][x]: how many pixels from (x, y) rightwards are of the colour.
  std::vector<std::vector<int>> run(image.height, std::vector<int>(image.width + 1, 0));
  // Filling from the right lets each pixel extend the run after it; the extra zero column serves
  // the last pixel. Match, match, miss, match gives 2, 1, 0, 1.
  for (int y = 0; y < image.height; ++y)
    for (int x = image.width - 1; x >= 0; --x)
      run[y][x] = pixelIs(image, x, y, rgb, tolerance) ? run[y][x + 1] + 1 : 0;
  for (int y = 0; y + h <= image.height; ++y) {
    for (int x = 0; x + w <= image.width; ++x) {
      // The block fits when h rows in a column each have a run of at least w. Scanning by row,
      // then column, makes the first hit the top-most, then left-most.
      int k = 0;
      while (k < h && run[y + k][x] >= w) ++k;
      if (k == h) return Point{x, y};
    }
  }
  return std::nullopt;
}

}  // namespace testsupport
