// The atlas that supplies the region placement.
#include "engine/skeleton/Atlas.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Parses a small two-page atlas from memory and checks what each region makes of its page. One
// atlas object carries most of the test: regions are looked up by name, their page pointers are
// compared with elements of the atlas's own page list, and none of them may be used after the
// dispose call. Input that yields no atlas must come back as null.
TEST(AtlasTest, ReadsPagesAndRegions) {
  const std::string text =
      "\nhero.png\nsize: 256,128\nformat: RGBA8888\nfilter: Linear,Nearest\nrepeat: none\n"
      "head\n  rotate: false\n  xy: 64, 32\n  size: 32, 16\n  orig: 40, 20\n  offset: 4, 2\n"
      "  index: -1\n"
      "arm\n  rotate: true\n  xy: 0, 0\n  size: 64, 32\n  orig: 64, 32\n  offset: 0, 0\n"
      "  index: 3\n"
      "\nsecond.png\nsize: 64,64\nformat: RGBA4444\nfilter: Nearest,Nearest\nrepeat: xy\n"
      "leg\n  rotate: false\n  xy: 32, 32\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n"
      "  index: -1\n";
  skAtlas* atlas = skAtlas_create(text.data(), static_cast<int>(text.size()));
  ASSERT_NE(atlas, nullptr);
  ASSERT_EQ(atlas->pages.size(), 2u);
  EXPECT_EQ(atlas->pages[0].name, "hero.png");
  EXPECT_EQ(atlas->pages[0].width, 256);
  EXPECT_EQ(atlas->pages[0].magFilter, "Nearest");
  EXPECT_EQ(atlas->pages[1].repeat, "xy");
  ASSERT_EQ(atlas->regions.size(), 3u);
  const skAtlasRegion* head = skAtlas_findRegion(atlas, "head");
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->page, &atlas->pages[0]);
  // Pixels divided by the page size of 256 by 128: u is 64 / 256 = 0.25 and u2 is (64 + 32) / 256
  // = 0.375.
  EXPECT_FLOAT_EQ(head->u, 0.25f);
  EXPECT_FLOAT_EQ(head->v, 0.25f);
  EXPECT_FLOAT_EQ(head->u2, 0.375f);
  EXPECT_FLOAT_EQ(head->v2, 0.375f);
  EXPECT_EQ(head->originalWidth, 40);
  EXPECT_EQ(head->offsetY, 2);
  const skAtlasRegion* arm = skAtlas_findRegion(atlas, "arm");
  EXPECT_TRUE(arm->rotate);
  EXPECT_EQ(arm->index, 3);
  EXPECT_FLOAT_EQ(arm->u2, 32 / 256.0f);  // rotated: packed as 32 wide, 64 high
  EXPECT_FLOAT_EQ(arm->v2, 64 / 128.0f);
  EXPECT_EQ(skAtlas_findRegion(atlas, "leg")->page, &atlas->pages[1]);
  // An unknown name gives null, so a caller must check before use.
  EXPECT_EQ(skAtlas_findRegion(atlas, "tail"), nullptr);
  skAtlas_dispose(atlas);

  const std::string noPage = "";
  EXPECT_EQ(skAtlas_create(noPage.data(), 0), nullptr);
  EXPECT_EQ(skAtlas_createFromFile("/nonexistent/hero.atlas"), nullptr);
}

}  // namespace
