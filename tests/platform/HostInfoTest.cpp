// Host figures: processor loads read from /proc/stat, memory and file-system statistics, the
// search paths under the home, and interface addresses from the profile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceProfileTestSupport.h"
#include "platform/Home.h"
#include "platform/HostInfo.h"
#include "platform/SearchPaths.h"
#include "support/TestSupport.h"

using namespace platform;

namespace {

class HostInfoTest : public DeviceProfileFixture {};

TEST_F(HostInfoTest, HostFigures) {
  auto loads = parseProcStat("cpu  10 0 10 80 0\ncpu0 1 2 3 4 5 6\ncpu1 10 20 30 40\nintr 5\n");
  ASSERT_TRUE(loads);
  ASSERT_EQ(loads->size(), 2u);
  EXPECT_EQ((*loads)[0].user, 1u);
  EXPECT_EQ((*loads)[0].nice, 2u);
  EXPECT_EQ((*loads)[0].system, 3u);
  EXPECT_EQ((*loads)[0].idle, 4u);
  EXPECT_FALSE(parseProcStat("cpu0 x\n"));
  EXPECT_FALSE(parseProcStat(""));
  ASSERT_TRUE(hostProcessorLoadInfo());
  ASSERT_TRUE(hostVmStatistics());
  EXPECT_GT(hostVmStatistics()->freeCount, 0u);

  testsupport::TempDir home;
  ASSERT_TRUE(Home::current().setRoot(home.path()));
  auto fs = fileSystemStats("/private/var");
  ASSERT_TRUE(fs);
  EXPECT_GT(fs->blockSize * fs->totalBlocks, 0u);
  EXPECT_GE(fs->freeBlocks, fs->availableBlocks);
  EXPECT_FALSE(fileSystemStats("/no/such/dir"));
  EXPECT_EQ(NSSearchPathForDirectoriesInDomains(NSDocumentDirectory, NSUserDomainMask, true),
            std::vector<std::string>{Home::current().documents().string()});

  EXPECT_EQ(interfaceIPv4Address("en0"), "192.168.1.23");
  EXPECT_EQ(interfaceIPv4Address("en1"), std::nullopt);
  profile(R"({"interfaces": {"en1": "10.0.0.2"}})");
  EXPECT_EQ(interfaceAddresses().size(), 2u);
}

}  // namespace
