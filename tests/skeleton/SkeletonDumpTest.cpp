// The skeleton dump.
#include "skeleton/SkeletonDump.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <limits>

#include "skeleton/SkeletonTestUtil.h"

namespace {

// Infinities from the file stay valid JSON in the dump.
TEST(SkeletonDumpTest, NonFiniteFloats) {
  skSkeletonData* d = skSkeletonData_create();
  d->width = std::numeric_limits<float>::infinity();
  d->height = -std::numeric_limits<float>::infinity();
  // defaultSkin points at the same object as skins[0], not at a second skin.
  d->skins.push_back(skSkin_create("default"));
  d->defaultSkin = d->skins[0];
  std::string dump = dumpSkeletonData(d);
  rapidjson::Document doc;
  doc.Parse(dump.c_str());
  // JSON has no literal for infinity and rapidjson rejects one by default, so a bare inf in the
  // dump would fail here.
  ASSERT_FALSE(doc.HasParseError());
  EXPECT_STREQ(doc["width"].GetString(), "inf");
  EXPECT_STREQ(doc["height"].GetString(), "-inf");
  skSkeletonData_dispose(d);
}

}  // namespace
