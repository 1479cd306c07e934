// The screen's colour texts.
#include <gtest/gtest.h>

#include <optional>

#include "payment/VMPaymentViewController.h"
#include "platform/UIKit.h"

namespace {

// Two hex digits make each channel, divided by 255: "00FF7F" gives 0, 255 and 127, with alpha 1.
// Characters after the sixth are ignored. Fewer than six, or a non-hex character among them, gives
// no colour.
TEST(VMPaymentViewControllerColourTest, ColourTexts) {
  using platform::UIColor;
  struct Case {
    const char* text;
    std::optional<UIColor> colour;
  } cases[] = {
      {"00FF7F", UIColor::colorWithRed(0, 1, 127 / 255.0, 1)},
      {"1A2B3C", UIColor::colorWithRed(26 / 255.0, 43 / 255.0, 60 / 255.0, 1)},
      {"1a2b3cFFFF", UIColor::colorWithRed(26 / 255.0, 43 / 255.0, 60 / 255.0, 1)},
      {"FFF", std::nullopt},
      {"", std::nullopt},
      {"GG0000", std::nullopt},
      {"#FF000", std::nullopt},
      {"00 0FF", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VMPaymentViewController::colorWithHexColor(c.text), c.colour) << c.text;
}

}  // namespace
