// The README's tables against the tables gameshell reads through, and its synopsis against
// --help, so that what a user reads is what the program does.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "platform/DeviceProfile.h"
#include "platform/Json.h"
#include "platform/Settings.h"
#include "support/TestBundle.h"
#include "support/TestSupport.h"

namespace {

using Row = std::vector<std::string>;

std::string readme() {
  return testsupport::readFile(testsupport::sourceDir() / "README.md");
}

// The rows of the Markdown table whose header line is `header`, cells trimmed.
std::vector<Row> table(const std::string& text, const std::string& header) {
  std::vector<Row> rows;
  // The newlines on both sides make the header match only as a whole line. A header that is
  // missing gives no rows, so the callers' row-count assertion fails before any cell is compared.
  size_t at = text.find("\n" + header + "\n");
  if (at == std::string::npos) return rows;
  // `at` is the newline before the header, so adding the header's length and 2 skips both newlines
  // and lands on the delimiter row.
  std::istringstream lines(text.substr(at + header.size() + 2));
  std::string line;
  std::getline(lines, line);  // |---|
  while (std::getline(lines, line) && line.rfind("|", 0) == 0) {
    Row row;
    // With the leading pipe dropped, "| a | b |" splits into exactly two cells: after the closing
    // pipe the stream is at its end, so no empty third cell appears. A pipe inside a cell would
    // split it and break the callers' check for four cells.
    std::stringstream cells(line.substr(1));
    for (std::string cell; std::getline(cells, cell, '|');) {
      // A cell of nothing but spaces ends up empty: the first search gives npos, which erases
      // everything, and the second gives npos + 1, which is 0.
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      row.push_back(cell);
    }
    rows.push_back(row);
  }
  return rows;
}

std::string code(std::string_view text) {
  return "`" + std::string(text) + "`";
}

TEST(HostOptionsReadmeTest, TheSettingsTableIsTheTableGameshellReadsThrough) {
  auto rows = table(readme(), "| setting | default | accepts | meaning |");
  // This has to stop the test, not just fail it, because the loop uses one index for both tables.
  // It also means the README must keep the rows in the same order as the table in the code.
  ASSERT_EQ(rows.size(), std::size(platform::kSettingRows));
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = platform::kSettingRows[i];
    SCOPED_TRACE(std::string(row.key));
    ASSERT_EQ(rows[i].size(), 4u);
    EXPECT_EQ(rows[i][0], code(row.key));
    // The order of the choices matters: a secret is tested first, so its fallback need not appear
    // in the README even when it has one.
    EXPECT_EQ(rows[i][1], row.secret             ? "(secret)"
                          : row.fallback.empty() ? "(none)"
                                                 : code(row.fallback));
    EXPECT_EQ(rows[i][2], platform::settingAccepts(row));
    EXPECT_EQ(rows[i][3], row.meaning);
  }
}

TEST(HostOptionsReadmeTest, TheDeviceProfileTableIsTheProfilesTable) {
  auto rows = table(readme(), "| profile key | default | accepts | meaning |");
  ASSERT_EQ(rows.size(), std::size(platform::kProfileRows));
  platform::Value defaults = platform::DeviceProfile::defaults();
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = platform::kProfileRows[i];
    SCOPED_TRACE(std::string(row.key));
    ASSERT_EQ(rows[i].size(), 4u);
    EXPECT_EQ(rows[i][0], code(row.key));
    const platform::Value* v = &defaults;
    std::stringstream path{std::string(row.key)};
    // Walks a dotted key one dictionary at a time, so "screen.width" looks up "screen" and then
    // "width" inside it. The walk stops at the first part that is not found, and the null left in
    // `v` means the key has no default.
    for (std::string part; v && std::getline(path, part, '.');) v = v->find(part);
    EXPECT_EQ(rows[i][1], !v ? "(none)"
                          : row.type == platform::ProfileType::object
                              ? "(object)"
                              : code(platform::writeJson(*v)));
    EXPECT_EQ(rows[i][2], platform::profileAccepts(row));
    EXPECT_EQ(rows[i][3], row.meaning);
  }
}

// The sample profile names every key and gameshell takes it without a word.
TEST(HostOptionsReadmeTest, TheSampleDeviceProfileHoldsEveryKeyAndIsTaken) {
  auto sample = testsupport::sourceDir() / "demo/device.json";
  auto profile = platform::parseJson(testsupport::readFile(sample));
  ASSERT_TRUE(profile && profile->isDictionary());
  for (const auto& row : platform::kProfileRows) {
    const platform::Value* v = &*profile;
    std::stringstream path{std::string(row.key)};
    for (std::string part; v && std::getline(path, part, '.');) v = v->find(part);
    EXPECT_TRUE(v) << row.key;
  }
  testsupport::TestBundle bundle;
  bundle.writeMain("print('up')");
  testsupport::TempDir home;
  auto r =
      testsupport::runGameshell({"--bundle", bundle.path().string(), "--home", home.path().string(),
                                 "--device", sample.string(), "--frames", "1"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "up\n");
  // The exit code alone would not do here, since an unknown profile key is only a warning and the
  // run still ends with 0.
  EXPECT_EQ(testsupport::hostMessages(r.err), "");
}

TEST(HostOptionsReadmeTest, EveryOptionOfTheSynopsisIsInTheHelp) {
  std::string text = readme();
  size_t start = text.find("## The host program\n");
  ASSERT_NE(start, std::string::npos);
  // The search for the blank line starts inside the indented command, past the one that may follow
  // the heading, so the synopsis runs from the heading to the end of that block.
  size_t end = text.find("\n\n", text.find("\n    gameshell", start) + 1);
  std::string synopsis = text.substr(start, end - start);
  auto help = testsupport::runGameshell({"--help"});
  ASSERT_EQ(help.exitCode, 0);
  const std::regex option("--[a-z-]+");
  int found = 0;
  for (auto it = std::sregex_iterator(synopsis.begin(), synopsis.end(), option);
       it != std::sregex_iterator(); ++it, ++found)
    EXPECT_NE(help.out.find("  " + it->str()), std::string::npos) << it->str();
  // Without a lower bound the loop would pass on a synopsis in which the pattern matched nothing.
  // Repeated options count each time.
  EXPECT_GE(found, 16);
}

}  // namespace
