// The Tolvalink authorisation's device model names and its MD5 text.
#include <gtest/gtest.h>

#include <string>

#include "account/TOLVAAuthorisation.h"
#include "platform/DeviceProfile.h"
#include "platform/Json.h"

namespace {

TEST(TOLVAAuthorisationPlatformStringTest, ModelNamesAndMd5) {
  struct Case {
    const char* machine;
    const char* name;
  } cases[] = {{"iPhone7,2", "iPhone6"},
               {"iPhone7,1", "iPhone6 Plus"},
               {"x86_64", "Simulator"},
               {"iPad2,6", "iPad Mini"},
               {"iPhone8,1", "iPhone8,1"}};
  for (const auto& c : cases) {
    platform::DeviceProfile::current().reset();
    auto v = platform::parseJson(std::string("{\"machine\":\"") + c.machine + "\"}");
    platform::DeviceProfile::current().merge(*v);
    EXPECT_EQ(TOLVAAuthorisation::platformString(), c.name);
  }
  platform::DeviceProfile::current().reset();
  EXPECT_EQ(tolvaMd5("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(tolvaMd5(std::string("abc\0def", 7)), "900150983cd24fb0d6963f7d28e17f72");
}

}  // namespace
