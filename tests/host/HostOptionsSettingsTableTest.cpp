// The settings table against the sources, so that every setting gameshell accepts and documents
// is read by something.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

// A row nothing reads would be accepted and documented yet do nothing: every key is named by a
// reader somewhere in src/ besides the table itself.
TEST(HostOptionsSettingsTableTest, EveryRowHasAReader) {
  std::string sources;
  for (const auto& entry :
       std::filesystem::recursive_directory_iterator(testsupport::sourceDir() / "src")) {
    if (entry.path().extension() == ".cpp") sources += testsupport::readFile(entry.path());
  }
  for (const auto& row : platform::kSettingRows)
    EXPECT_NE(sources.find("\"" + std::string(row.key) + "\""), std::string::npos) << row.key;
}

}  // namespace
