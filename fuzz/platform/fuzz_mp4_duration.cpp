// The opening video's header is read from a file in the bundle: bytes the player does not trust.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/MPMoviePlayerController.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto d = platform::mp4Duration(std::string(reinterpret_cast<const char*>(data), size));
  if (d && !(*d >= 0)) __builtin_trap();  // a duration is never negative or NaN
  return 0;
}
