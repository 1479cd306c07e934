// The skeleton node's choice of reader by file name, what it does without a skeleton, and the
// skeleton dump run on its files.
#include "skeleton/SkeletonRenderer.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <sstream>

#include "skeleton/SkelWriter.h"
#include "skeleton/SkeletonDump.h"
#include "skeleton/SkeletonTestUtil.h"
#include "support/TestSupport.h"

namespace {

using sktest::LogCapture;

// Writes the atlas up front but keeps the binary and JSON forms in memory, so each test can store
// them under the file name it needs, or cut them short.
class SkeletonRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The first argument is the bone count, which the tests below expect to be 5.
    sample_ = skelw::makeSample(5, 2, 2, true);
    testsupport::writeFile(dir_ / "hero.atlas", skelw::writeAtlas(sample_));
    binary_ = skelw::writeBinary(sample_);
    json_ = skelw::writeJson(sample_);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  testsupport::TempDir dir_;
  skelw::Skeleton sample_;
  std::string binary_, json_;
};

// Checks the choice twice for each name: by asking the chooser directly, then by loading a real
// file through the node.
TEST_F(SkeletonRendererTest, ReaderChosenByFileName) {
  struct Case {
    const char* name;
    sk::SkeletonReader reader;
  } cases[] = {
      {"hero.json", sk::SkeletonReader::Json},       {"hero.skel", sk::SkeletonReader::Binary},
      {"hero.json.skel", sk::SkeletonReader::Json},  // ".json" is tested first
      {"hero.skeleton", sk::SkeletonReader::Binary}, {"hero.bin", sk::SkeletonReader::None},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(sk::chooseSkeletonReader(c.name), c.reader);
    // Each file holds the form its reader expects, so loading proves which reader ran.
    testsupport::writeFile(dir_ / c.name, c.reader == sk::SkeletonReader::Json ? json_ : binary_);
    // Made anew for each case, so the lines compared below belong to this load alone.
    LogCapture log;
    auto node = sk::SkeletonRenderer::createWithFile(path(c.name), path("hero.atlas"), 1);
    // Holds for the failed load too: setting up the node does not depend on having a skeleton.
    EXPECT_TRUE(node->isSetUp());
    // hero.bin holds valid binary data, so it is the name alone that keeps it from loading.
    if (c.reader == sk::SkeletonReader::None) {
      EXPECT_EQ(node->getSkeleton(), nullptr);
      EXPECT_EQ(node->getSkeletonData(), nullptr);
      EXPECT_EQ(log.lines, std::vector<std::string>{"Skeleton could not be loaded from file: " +
                                                    path(c.name)});
      node->update(0.1f);  // a node without a skeleton updates nothing
    } else {
      ASSERT_NE(node->getSkeleton(), nullptr);
      // The skeleton points at the node's own data, not at a copy.
      EXPECT_EQ(node->getSkeleton()->data, node->getSkeletonData());
      EXPECT_EQ(node->getSkeletonData()->bones.size(), 5u);
      EXPECT_TRUE(log.lines.empty());
    }
  }
}

// Loads one file at two scales and compares bone positions. Exact equality is fine because halving
// a float only lowers its exponent, without rounding.
TEST_F(SkeletonRendererTest, ScaleReachesTheReader) {
  testsupport::writeFile(dir_ / "hero.skel", binary_);
  auto full = sk::SkeletonRenderer::createWithFile(path("hero.skel"), path("hero.atlas"), 1);
  auto half = sk::SkeletonRenderer::createWithFile(path("hero.skel"), path("hero.atlas"), 0.5f);
  ASSERT_TRUE(full->getSkeleton() && half->getSkeleton());
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(half->getSkeletonData()->bones[i]->x, full->getSkeletonData()->bones[i]->x / 2);
    EXPECT_EQ(half->getSkeletonData()->bones[i]->y, full->getSkeletonData()->bones[i]->y / 2);
  }
}

// A failed load still returns a node. The log gives the cause first and then the node's general
// line, and comparing the whole list fixes both the order and the absence of other lines.
TEST_F(SkeletonRendererTest, NodeWithoutSkeleton) {
  testsupport::writeFile(dir_ / "hero.skel", binary_);
  // The first 40 bytes of a good file, so the reader runs out of data partway.
  testsupport::writeFile(dir_ / "bad.skel", binary_.substr(0, 40));
  struct Case {
    const char* skeleton;
    const char* atlas;
    std::vector<std::string> log;
  } cases[] = {
      {"hero.skel",
       "missing.atlas",
       {"Error reading atlas file: " + path("missing.atlas"),
        "Skeleton could not be loaded from file: " + path("hero.skel")}},
      {"bad.skel",
       "hero.atlas",
       {"Error reading skeleton file: unexpected end of data",
        "Skeleton could not be loaded from file: " + path("bad.skel")}},
      {"missing.json",
       "hero.atlas",
       {"Unable to read skeleton file: " + path("missing.json"),
        "Skeleton could not be loaded from file: " + path("missing.json")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skeleton);
    LogCapture log;
    // The animated class is used so that the calls below also run against a null skeleton.
    auto node = sk::SkeletonAnimation::createWithFile(path(c.skeleton), path(c.atlas), 1);
    EXPECT_TRUE(node->isSetUp());
    EXPECT_EQ(node->getSkeleton(), nullptr);
    EXPECT_EQ(log.lines, c.log);
    // The name is one from the sample, so the refusal comes from the absent skeleton and not from
    // an unknown animation.
    EXPECT_FALSE(node->setAnimation("anim0", true));
    node->update(0.5f);
    EXPECT_EQ(node->getCurrent(), nullptr);
  }
}

TEST_F(SkeletonRendererTest, AnimatedNodePlaysItsAnimations) {
  testsupport::writeFile(dir_ / "hero.skel", binary_);
  auto node = sk::SkeletonAnimation::createWithFile(path("hero.skel"), path("hero.atlas"), 1);
  ASSERT_NE(node->getSkeleton(), nullptr);
  EXPECT_FALSE(node->setAnimation("nope", true));
  ASSERT_TRUE(node->setAnimation("anim1", true));
  EXPECT_EQ(node->getCurrent()->duration, 1.25f);
  // The animation loops, so 1.5 s into a 1.25 s animation wraps to 1.5 - 1.25 = 0.25.
  node->update(1.5f);
  EXPECT_FLOAT_EQ(node->getTime(), 0.25f);
}

// A good run returns 0 and writes one JSON document to the stream; a failed one returns 1, logs
// the cause and writes nothing.
TEST_F(SkeletonRendererTest, DumpPrintsTheLoadedData) {
  testsupport::writeFile(dir_ / "hero.skel", binary_);
  std::ostringstream out;
  ASSERT_EQ(runSkeletonDump(path("hero.skel"), path("hero.atlas"), 2, out), 0);
  rapidjson::Document doc;
  doc.Parse(out.str().c_str());
  ASSERT_FALSE(doc.HasParseError());
  EXPECT_STREQ(doc["version"].GetString(), "2.1.27");
  EXPECT_EQ(doc["bones"].Size(), 5u);
  // At scale 2, an x of 1.5 in the file becomes 3.0.
  EXPECT_EQ(doc["bones"][1]["x"].GetDouble(), 3.0);  // scaled
  EXPECT_STREQ(doc["bones"][1]["parent"].GetString(), "root");
  const auto& mesh = doc["skins"][0]["attachments"][0]["attachment"];
  EXPECT_STREQ(mesh["type"].GetString(), "mesh");
  // uvCount counts single numbers, not u,v pairs, so it equals the length of the array.
  EXPECT_EQ(mesh["uvCount"].GetInt(), 8);
  EXPECT_EQ(mesh["uvs"].Size(), 8u);
  EXPECT_EQ(doc["animations"][1]["duration"].GetDouble(), 1.25);
  const auto& timelines = doc["animations"][0]["timelines"];
  EXPECT_STREQ(timelines[0]["type"].GetString(), "attachment");
  // Indexed from the end, so the check does not depend on how many timelines come before the event
  // timeline.
  EXPECT_STREQ(timelines[timelines.Size() - 1]["frames"][1]["string"].GetString(), "crit");

  std::ostringstream none;
  LogCapture log;
  // hero.bin was not written, yet no line about reading it is expected: the name is turned down
  // before the file is opened.
  EXPECT_EQ(runSkeletonDump(path("hero.bin"), path("hero.atlas"), 1, none), 1);
  // Only the atlas line is expected here, whereas the node adds a second line naming the skeleton
  // file.
  EXPECT_EQ(runSkeletonDump(path("hero.skel"), path("nope.atlas"), 1, none), 1);
  EXPECT_TRUE(none.str().empty());
  EXPECT_EQ(log.lines,
            (std::vector<std::string>{"Skeleton could not be loaded from file: " + path("hero.bin"),
                                      "Error reading atlas file: " + path("nope.atlas")}));
}

}  // namespace
