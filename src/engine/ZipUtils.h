// The compressed-texture key: four 32-bit parts handed over at start-up.
#pragma once

#include <array>
#include <cstdint>

namespace cocos2d {

class ZipUtils {
 public:
  static void setPvrEncryptionKeyPart(int index, uint32_t value);
  // All four parts, in part order (tests).
  static std::array<uint32_t, 4> pvrEncryptionKey();
  // Order in which parts were set, most recent last (tests check part 0 first, part 3 last).
  static std::array<int, 4> lastSetOrder();
};

}  // namespace cocos2d
