// The host's input files: read with a size cap, with a reason for each failure; deep JSON is
// refused instead of overflowing the stack; a home directory keeps the mode it had.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/DeviceProfile.h"
#include "platform/Home.h"
#include "platform/InputFile.h"
#include "platform/Json.h"
#include "platform/Settings.h"
#include "support/TestSupport.h"

namespace {

using platform::InputFileStatus;
using platform::readInputFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Wraps inner in depth brackets. A depth of 2 gives [[1]] for '[' and {"a":{"a":1}} for '{', where
// each level needs a key to be valid JSON.
std::string nested(int depth, char open, char close, const std::string& inner) {
  std::string s;
  for (int i = 0; i < depth; ++i) s += open == '{' ? std::string("{\"a\":") : std::string(1, open);
  s += inner;
  s.append(static_cast<size_t>(depth), close);
  return s;
}

TEST(InputFileTest, ReadsWithinTheCapAndSaysWhyOtherwise) {
  TempDir dir;
  writeFile(dir / "four", "1234");
  writeFile(dir / "five", "12345");
  // The link points to itself, so resolving it can't end and the system gives up with its error
  // about symbolic links.
  std::filesystem::create_symlink("loop", dir / "loop");
  struct Case {
    std::filesystem::path path;
    InputFileStatus status;
    const char* why;
  } cases[] = {
      {dir / "four", InputFileStatus::ok, ""},
      {dir / "five", InputFileStatus::failed, "larger than"},
      {dir / "missing", InputFileStatus::missing, "no such file"},
      {dir.path(), InputFileStatus::failed, "is a directory"},
      {dir / "loop", InputFileStatus::failed, "symbolic links"},
      {"/dev/zero", InputFileStatus::failed, "larger than"},
  };
  for (const auto& c : cases) {
    // The old content shows that a failed read empties the output instead of leaving stale bytes
    // behind.
    std::string bytes = "old", why;
    // With a cap of 4, "1234" just fits and "12345" is one byte over. /dev/zero has no end, so
    // only the cap stops that read.
    EXPECT_EQ(readInputFile(c.path, bytes, &why, 4), c.status) << c.path;
    // An empty c.why is found in any text, so the successful case asks nothing of the message.
    EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
    EXPECT_EQ(bytes, c.status == InputFileStatus::ok ? "1234" : "") << c.path;
  }
}

TEST(InputFileTest, RegularOnlyRefusesOtherKindsWithoutWaitingOnThem) {
  TempDir dir;
  writeFile(dir / "four", "1234");
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);  // no writer: a blocking open would hang
  std::filesystem::create_symlink(dir / "four", dir / "link");
  struct Case {
    std::filesystem::path path;
    InputFileStatus status;
    const char* why;
  } cases[] = {
      {dir / "four", InputFileStatus::ok, ""},
      {dir / "link", InputFileStatus::ok, ""},  // a link to a regular file is that file
      {dir / "fifo", InputFileStatus::failed, "not a regular file"},
      {"/dev/zero", InputFileStatus::failed, "not a regular file"},
      {dir.path(), InputFileStatus::failed, "is a directory"},
      {dir / "missing", InputFileStatus::missing, "no such file"},
  };
  for (const auto& c : cases) {
    std::string bytes = "old", why;
    EXPECT_EQ(readInputFile(c.path, bytes, &why, 4, platform::InputFileKind::regular), c.status)
        << c.path;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.path << ": " << why;
    EXPECT_EQ(bytes, c.status == InputFileStatus::ok ? "1234" : "") << c.path;
  }
}

TEST(InputFileTest, DeepJsonIsRefusedAndModestDepthAccepted) {
  for (char open : {'[', '{'}) {
    char close = open == '[' ? ']' : '}';
    std::string err;
    // 512 levels must still parse, while 100000 must fail with the depth named as the reason.
    EXPECT_TRUE(platform::parseJson(nested(512, open, close, "1"), &err)) << err;
    EXPECT_FALSE(platform::parseJson(nested(100000, open, close, "1"), &err));
    EXPECT_NE(err.find("deeper"), std::string::npos) << err;
    // Not even well formed: the reader must not recurse either.
    EXPECT_FALSE(platform::parseJson(std::string(100000, open), &err));
  }

  TempDir dir;
  writeFile(dir / "deep.json", nested(100000, '{', '}', "1"));
  std::string err;
  EXPECT_FALSE(platform::DeviceProfile::current().load(dir / "deep.json", &err));
  EXPECT_FALSE(platform::Settings::shared().loadFile(dir / "deep.json", &err));
  // Settings and the device profile are process-wide, so both are put back for the tests that
  // follow.
  platform::Settings::shared().clear();
  // The outer object adds one level to the 500, giving 501, still within the 512 accepted above.
  writeFile(dir / "ok.json", "{\"screen\": " + nested(500, '{', '}', "1") + "}");
  EXPECT_TRUE(platform::DeviceProfile::current().load(dir / "ok.json", &err)) << err;
  platform::DeviceProfile::current().reset();
}

// The mask drops the file type and keeps the permission, set-id and sticky bits. If stat fails,
// the zeroed struct gives 0, which matches none of the expected modes.
mode_t modeOf(const std::filesystem::path& p) {
  struct stat st {};
  stat(p.c_str(), &st);
  return st.st_mode & 07777;
}

TEST(InputFileTest, HomeKeepsAnExistingRootsModeAndMakesItsOwnDirectoriesPrivate) {
  TempDir dir;
  std::filesystem::path existing = dir / "existing";
  std::filesystem::create_directory(existing);
  // The mode is set explicitly because the one a new directory gets depends on the umask.
  chmod(existing.c_str(), 0755);
  // Neither "new" nor "home" exists yet, so setRoot has to create both, and both must come out
  // private.
  std::filesystem::path fresh = dir / "new" / "home";
  for (const auto& root : {existing, fresh}) {
    ASSERT_TRUE(platform::Home::current().setRoot(root)) << root;
    for (const auto& sub : {root / "Documents", root / "Library", root / "Library/Caches",
                            root / "Library/Preferences", root / "Library/Keychains"})
      EXPECT_EQ(modeOf(sub), 0700u) << sub;
  }
  EXPECT_EQ(modeOf(existing), 0755u);
  EXPECT_EQ(modeOf(fresh), 0700u);
  EXPECT_EQ(modeOf(dir / "new"), 0700u);
}

}  // namespace
