// Only the key is kept: no texture is decoded headless.
#include "engine/ZipUtils.h"

#include <cstddef>

namespace cocos2d {

namespace {
std::array<uint32_t, 4> key{};
std::array<int, 4> order{-1, -1, -1, -1};
int setCount = 0;
}  // namespace

void ZipUtils::setPvrEncryptionKeyPart(int index, uint32_t value) {
  if (index < 0 || index > 3) return;
  key[static_cast<std::size_t>(index)] = value;
  order[static_cast<std::size_t>(setCount % 4)] = index;
  ++setCount;
}

std::array<uint32_t, 4> ZipUtils::pvrEncryptionKey() {
  return key;
}
std::array<int, 4> ZipUtils::lastSetOrder() {
  return order;
}

}  // namespace cocos2d
