// MP4 durations from hand-made headers: the movie header box's timescale and duration, and
// malformed or truncated files refused without reading past their end.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "MPMoviePlayerControllerTestSupport.h"
#include "platform/MPMoviePlayerController.h"

using namespace platform;

namespace {

TEST(MPMoviePlayerControllerMp4DurationTest, FromHeaderBoxes) {
  std::string ftyp = box("ftyp", "isom" + be32(512) + "isomiso2");
  struct Case {
    std::string bytes;
    std::optional<double> duration;
  } cases[] = {
      {ftyp + box("moov", box("mvhd", mvhd(0, 1000, 2000))), 2.0},
      {ftyp + box("free", "xx") + box("moov", box("trak", "") + box("mvhd", mvhd(1, 600, 900))),
       1.5},
      {ftyp + box("moov", box("mvhd", mvhd(0, 0, 10))), std::nullopt},     // no timescale
      {ftyp + box("moov", box("mvhd", mvhd(2, 1000, 10))), std::nullopt},  // unknown version
      {ftyp + box("mdat", box("mvhd", mvhd(0, 1000, 10))), std::nullopt},  // not in moov
      {ftyp + box("moov", box("mvhd", mvhd(0, 1000, 2000)).substr(0, 20)), std::nullopt},
      {be32(0xFFFFFF00) + "moov" + box("mvhd", mvhd(0, 1000, 2000)), std::nullopt},  // oversize
      {be32(1) + "moov" + std::string(8, '\xff'), std::nullopt},  // 64-bit size past the end
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(mp4Duration(c.bytes), c.duration);
  // Every truncation of a good file is either complete or refused, never read past.
  std::string good = cases[0].bytes;
  for (size_t n = 0; n < good.size(); ++n) EXPECT_EQ(mp4Duration(good.substr(0, n)), std::nullopt);
}

}  // namespace
