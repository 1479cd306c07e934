// Texture atlases in the texture-packer text format: pages (image name, size, format, filter,
// repeat) each followed by their regions (rotate, xy, size, orig, offset, index). No image is read.
#pragma once

#include <deque>
#include <string>
#include <vector>

struct skAtlasPage {
  std::string name;
  int width = 0, height = 0;
  std::string format;
  std::string minFilter, magFilter;
  std::string repeat;
};

struct skAtlasRegion {
  std::string name;
  const skAtlasPage* page = nullptr;
  int x = 0, y = 0, width = 0, height = 0;
  float u = 0, v = 0, u2 = 0, v2 = 0;
  int offsetX = 0, offsetY = 0;
  int originalWidth = 0, originalHeight = 0;
  int index = -1;
  int rotate = 0;
};

struct skAtlas {
  std::deque<skAtlasPage> pages;  // deque: regions point at their page
  std::vector<skAtlasRegion> regions;
};

// Null when the text holds no page.
skAtlas* skAtlas_create(const char* text, int length);
// Through the engine's file search; null when the file is missing, unreadable or holds no page.
skAtlas* skAtlas_createFromFile(const char* path);
void skAtlas_dispose(skAtlas* self);
const skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name);
