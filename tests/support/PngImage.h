// A small PNG reader for tests: what the browser's screenshots are (8-bit RGB or RGBA,
// non-interlaced, any of the five row filters), checked chunk by chunk, and a search for a block
// of one colour in the picture.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // 4 bytes a pixel, rows top to bottom; RGB pictures get alpha 255

  // 0xRRGGBB of the pixel at (x, y).
  uint32_t rgb(int x, int y) const;
  uint8_t alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
};

// Nothing when the bytes are not such a PNG (the reason in `error`).
std::optional<Image> decodePNG(std::string_view png, std::string* error = nullptr);

struct Point {
  int x = 0;
  int y = 0;
  bool operator==(const Point&) const = default;
};

// The top-most, then left-most, corner of a w×h block whose every pixel is `rgb` (each channel
// within `tolerance`), or nothing.
std::optional<Point> findBlock(const Image& image, int w, int h, uint32_t rgb, int tolerance = 0);
// Whether the pixel at (x, y) is `rgb`, each channel within `tolerance`.
bool pixelIs(const Image& image, int x, int y, uint32_t rgb, int tolerance = 0);

}  // namespace testsupport
