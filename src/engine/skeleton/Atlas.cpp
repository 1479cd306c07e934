// A line-oriented reader for the texture-packer atlas format. Unknown keys are skipped so newer
// packers' files still load; numbers that do not parse read as 0.
#include "engine/skeleton/Atlas.h"

#include <charconv>
#include <string_view>

#include "engine/FileUtils.h"

namespace {

// Parses atlas text into pages and regions in one pass over its lines. A blank line closes the
// open region and makes the next line without a colon a page name; later such lines name regions
// of that page. Key lines apply to the open region, or to the page when no region is open. Texture
// coordinates are computed when a region closes, because its keys may come in any order.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The carriage return is stripped too, so files with Windows line ends parse alike and their
  // blank lines still count as blank.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// Splits "key: a, b" into key and up to four comma-separated values.
struct Entry {
  // Key and values are views into the atlas text and must not outlive it.
  std::string_view key;
  std::string_view values[4];
  int count = 0;
};

// "xy: 2, 40" gives the key "xy" and two values; values past the fourth are dropped. Any colon
// makes a line an entry, so page and region names cannot contain one.
bool splitEntry(std::string_view line, Entry& e) {
  size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  e.key = trim(line.substr(0, colon));
  std::string_view rest = line.substr(colon + 1);
  e.count = 0;
  while (e.count < 4) {
    size_t comma = rest.find(',');
    e.values[e.count++] = trim(rest.substr(0, comma));
    if (comma == std::string_view::npos) break;
    rest = rest.substr(comma + 1);
  }
  return true;
}

// Parsing stops at the first character that is not part of the number, so "12px" gives 12. Text
// without leading digits, or a number too large for int, leaves 0.
int toInt(std::string_view s) {
  int v = 0;
  std::from_chars(s.data(), s.data() + s.size(), v);
  return v;
}

int valueInt(const Entry& e, int i) {
  return i < e.count ? toInt(e.values[i]) : 0;
}

void finishRegion(skAtlasRegion& r) {
  const skAtlasPage& p = *r.page;
  // Without a page size there is nothing to divide by, so the coordinates stay 0 and the original
  // size is not defaulted either.
  if (p.width <= 0 || p.height <= 0) return;
  const float w = static_cast<float>(p.width), h = static_cast<float>(p.height);
  r.u = r.x / w;
  r.v = r.y / h;
  // A rotated region lies on the page turned by 90 degrees.
  r.u2 = (r.x + (r.rotate ? r.height : r.width)) / w;
  // On a 256 by 128 page, a rotated 32 by 16 region at (64, 0) gets u 0.25, u2 80/256 = 0.3125 and
  // v2 32/128 = 0.25.
  r.v2 = (r.y + (r.rotate ? r.width : r.height)) / h;
  if (r.originalWidth == 0 && r.originalHeight == 0) {
    r.originalWidth = r.width;
    r.originalHeight = r.height;
  }
}

}  // namespace

skAtlas* skAtlas_create(const char* text, int length) {
  auto* self = new skAtlas();
  std::string_view rest(text, length > 0 ? static_cast<size_t>(length) : 0);
  skAtlasPage* page = nullptr;
  skAtlasRegion* region = nullptr;
  bool expectPage = true;
  auto closeRegion = [&] {
    if (region) finishRegion(*region);
    region = nullptr;
  };
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    std::string_view raw = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    std::string_view line = trim(raw);
    if (line.empty()) {
      closeRegion();
      expectPage = true;
      continue;
    }
    Entry e;
    if (splitEntry(line, e)) {
      if (region) {
        if (e.key == "rotate") {
          region->rotate = e.values[0] == "true";
        } else if (e.key == "xy") {
          region->x = valueInt(e, 0), region->y = valueInt(e, 1);
        } else if (e.key == "size") {
          region->width = valueInt(e, 0), region->height = valueInt(e, 1);
        } else if (e.key == "orig") {
          region->originalWidth = valueInt(e, 0), region->originalHeight = valueInt(e, 1);
        } else if (e.key == "offset") {
          region->offsetX = valueInt(e, 0), region->offsetY = valueInt(e, 1);
        } else if (e.key == "index") {
          region->index = valueInt(e, 0);
        }
      } else if (page) {
        if (e.key == "size") {
          page->width = valueInt(e, 0), page->height = valueInt(e, 1);
        } else if (e.key == "format") {
          page->format = e.values[0];
        } else if (e.key == "filter") {
          page->minFilter = e.values[0];
          if (e.count > 1) page->magFilter = e.values[1];
        } else if (e.key == "repeat") {
          page->repeat = e.values[0];
        }
      }
      continue;
    }
    // A line without a colon names a page (after a blank line) or a region.
    closeRegion();
    if (expectPage) {
      page = &self->pages.emplace_back();
      page->name = line;
      expectPage = false;
    } else if (page) {
      // Growing the vector may move its regions, so the pointer to the previous one must already
      // be closed, as done above.
      region = &self->regions.emplace_back();
      region->name = line;
      region->page = page;
    }
  }
  // The text may end without a blank line, which would leave the last region without coordinates.
  closeRegion();
  if (self->pages.empty()) {
    delete self;
    return nullptr;
  }
  return self;
}

skAtlas* skAtlas_createFromFile(const char* path) {
  std::string bytes = cocos2d::FileUtils::getInstance()->getDataFromFile(path ? path : "");
  if (bytes.empty()) return nullptr;
  return skAtlas_create(bytes.data(), static_cast<int>(bytes.size()));
}

void skAtlas_dispose(skAtlas* self) {
  delete self;
}

const skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name) {
  // When names repeat, the first region in file order wins; the index is not compared.
  for (const auto& r : self->regions) {
    if (r.name == name) return &r;
  }
  return nullptr;
}
