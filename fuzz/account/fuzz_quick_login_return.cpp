// Arbitrary text as the companion application's return URL: the reader, and the item picker it
// uses with arbitrary prefixes and indexes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "account/VMLoginDataManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string url(reinterpret_cast<const char*>(data), size);
  if (auto r = VMLoginDataManager::readReturnURL(url)) {
    // Every item is a piece of the decoded text.
    if (r->accountName.size() > url.size() || r->accountID.size() > url.size()) __builtin_trap();
  }
  if (size >= 4) {
    int32_t index;
    std::memcpy(&index, data, sizeof index);
    std::vector<std::string> items;
    size_t start = 4;
    for (size_t i = 4; i <= size; ++i) {
      if (i == size || data[i] == '&') {
        items.emplace_back(reinterpret_cast<const char*>(data) + start, i - start);
        start = i + 1;
      }
    }
    std::string prefix = items.empty() ? std::string() : items.front().substr(0, 3);
    VMLoginDataManager::stringByComponentItem(prefix, items, index);
  }
  return 0;
}
