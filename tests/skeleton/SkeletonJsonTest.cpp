// The JSON skeleton reader on text that is malformed or shaped wrongly: one log line and null, or a
// model that simply lacks what was not understood, never a crash.
#include <gtest/gtest.h>

#include "skeleton/SkeletonTestUtil.h"

namespace {

// Left open on purpose: the outer object lacks its closing brace, so a test can append further
// members before with() closes it.
const char* kBase = R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],)"
                    R"("skins":{"default":{"s":{"a":{"type":"region"}}}})";

// `tail` is either empty or starts with a comma, since it lands right after the "skins" member.
std::string with(const std::string& tail) {
  return std::string(kBase) + tail + "}";
}

// Two cases carry a zero byte, so they are built with an explicit length. readJson passes
// text.size() on, and the reader must object to what follows the object instead of stopping at the
// zero. In the draw order case the base has a single slot, so moving slot 0 by 3 leaves the list.
TEST(SkeletonJsonTest, FailuresLogOneLine) {
  struct Case {
    std::string text;
    std::string log;  // prefix of the single log line
  } cases[] = {
      {"not json", "Invalid skeleton JSON: Invalid value."},
      {std::string(200000, '['), "Invalid skeleton JSON:"},
      {"[1, 2]", "Invalid skeleton JSON: not an object"},
      {with("") + std::string("\0", 1),
       "Invalid skeleton JSON: The document root must not be followed by other values."},
      {std::string("{}\0x", 4), "Invalid skeleton JSON: The document root must not be followed"},
      {R"({"bones":[{"name":"a","parent":"b"}]})", "Parent bone not found: b"},
      {R"({"bones":[{"name":"a"}],"slots":[{"name":"s","bone":"x"}]})", "Slot bone not found: x"},
      {R"({"bones":[{"name":"a"}]})", "defaultSkin not found!!!!!!!!!!!"},
      {R"({"skins":{"default":{}}})", "defaultSkin not found!!!!!!!!!!!"},
      {R"({"bones":[{"name":"r"}],"slots":[{"name":"s","bone":"r"}],)"
       R"("skins":{"default":{"s":{}},"alt":{}}})",
       "Skin not found: alt"},
      {with(R"(,"animations":{"a":{"slots":{"s":{"wobble":[]}}}})"),
       "Unknown slot timeline type: wobble"},
      {with(R"(,"animations":{"a":{"bones":{"root":{"shear":[]}}}})"),
       "Unknown bone timeline type: shear"},
      {with(R"(,"animations":{"a":{"ffd":{"default":{"s":{"a":[{"time":0}]}}}}})"),
       "Deform attachment not found: a"},
      {with(R"(,"animations":{"a":{"drawOrder":[{"offsets":[{"slot":"s","offset":3}]}]}})"),
       "Invalid draw order offsets"},
      {with(R"(,"animations":{"a":{"events":[{"name":"boom"}]}})"), "Event not found: boom"},
  };
  for (const auto& c : cases) {
    // Cut to 80 characters because one case is 200000 brackets long.
    SCOPED_TRACE(c.text.substr(0, 80));
    sktest::LogCapture log;
    EXPECT_FALSE(sktest::readJson(c.text));
    // Fatal, since the next line indexes the first entry.
    ASSERT_EQ(log.lines.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(log.lines[0].rfind(c.log, 0), 0u) << log.lines[0];
  }
}

// The value is wrong at several depths, yet the named entries survive: event "e" counts although
// its value is 7, and animation "b" exists although it is an array. Animation "a" ends up with no
// timelines because each member in it has the wrong type.
TEST(SkeletonJsonTest, WrongShapesAreSkipped) {
  sktest::LogCapture log;
  sktest::DataPtr d = sktest::readJson(
      with(R"(,"events":{"e":7},"animations":{"a":{"slots":{"s":3},"bones":{"root":"x"},)"
           R"("ik":[],"ffd":{"default":[]},"drawOrder":{}},"b":[]})"));
  ASSERT_TRUE(d);
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(d->events.size(), 1u);
  ASSERT_EQ(d->animations.size(), 2u);
  EXPECT_TRUE(d->animations[0]->timelines.empty());
  // Slot 0 is "s"; its attachment from the base text is unharmed by the bad members after it.
  EXPECT_NE(skSkin_getAttachment(d->defaultSkin, 0, "a"), nullptr);
}

}  // namespace
