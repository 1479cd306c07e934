// Stream primitives. Every read checks the bytes left first, so no input can move the cursor
// outside the buffer.
#include "skeleton/Stream.h"

#include <cstring>
#include <limits>

#include "engine/FileUtils.h"

std::unique_ptr<Stream> Stream::create(const std::string& filename) {
  auto* fu = cocos2d::FileUtils::getInstance();
  std::string path = fu->fullPathForFilename(filename);
  return std::make_unique<Stream>(path.empty() ? std::string() : fu->getDataFromFile(path));
}

Stream::Stream(std::string bytes) {
  // Positions are 32-bit; a larger file is treated as unreadable.
  if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    return;
  }
  size_ = static_cast<int32_t>(bytes.size());
  data_ = std::make_unique_for_overwrite<uint8_t[]>(bytes.size());
  std::memcpy(data_.get(), bytes.data(), bytes.size());
}

void Stream::exhaust() {
  exhausted_ = true;
  position_ = size_;
}

bool Stream::need(int32_t n) {
  if (exhausted_) return false;
  if (n > size_ - position_) {
    exhaust();
    return false;
  }
  return true;
}

bool Stream::checkCount(int32_t count, int32_t elementSize) {
  if (exhausted_) return false;
  if (count < 0 || static_cast<int64_t>(count) * elementSize > size_ - position_) {
    exhaust();
    return false;
  }
  return true;
}

uint8_t Stream::readByte() {
  if (!need(1)) return 0;
  return data_[position_++];
}

int16_t Stream::readShort() {
  if (!need(2)) return 0;
  const auto* p = data_.get() + position_;
  position_ += 2;
  return static_cast<int16_t>((p[0] << 8) | p[1]);
}

int32_t Stream::readInt() {
  if (!need(4)) return 0;
  const auto* p = data_.get() + position_;
  position_ += 4;
  return static_cast<int32_t>((uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) |
                              (uint32_t{p[2]} << 8) | uint32_t{p[3]});
}

int32_t Stream::readInt(bool optimizePositive) {
  if (exhausted_) return 0;
  const auto* p = data_.get();
  uint32_t v = 0;
  int32_t pos = position_;
  for (int i = 0; i < 5; ++i) {
    if (pos >= size_) {
      exhaust();
      return 0;
    }
    const uint32_t b = p[pos++];
    if (i == 4) {
      v |= b << 28;  // all eight bits; those past bit 31 drop out
      break;
    }
    v |= (b & 0x7F) << (7 * i);
    if (!(b & 0x80)) break;
  }
  position_ = pos;
  if (!optimizePositive) v = (v >> 1) ^ (0u - (v & 1));
  return static_cast<int32_t>(v);
}

float Stream::readFloat() {
  uint32_t bits = static_cast<uint32_t>(readInt());
  // Exponent 255 reads as an infinity, NaN patterns included, so no NaN enters the model. Every
  // other pattern, subnormals included, is exactly the IEEE-754 value of its bits.
  if ((bits & 0x7F800000u) == 0x7F800000u) bits &= 0xFF800000u;
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

std::string Stream::readString() {
  const int32_t n = readInt(true);
  std::string out;
  if (n <= 1) return out;  // 0 and 1 are empty; a negative count is treated the same
  int32_t chars = n - 1;
  // Every character takes at least one byte.
  if (!checkCount(chars, 1)) return out;
  const auto* p = data_.get() + position_;
  int32_t ascii = 0;
  while (ascii < chars && p[ascii] < 0x80) ++ascii;
  out.assign(reinterpret_cast<const char*>(p), ascii);
  position_ += ascii;
  if (ascii < chars) readUtf8_slow(out, chars - ascii);
  if (exhausted_) out.clear();
  return out;
}

void Stream::readUtf8_slow(std::string& out, int32_t charsLeft) {
  const auto* p = data_.get();
  while (charsLeft-- > 0) {
    if (!need(1)) return;
    const uint8_t b = p[position_];
    int32_t len = 1;
    if (b >= 0xC0 && b <= 0xDF) {
      len = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      len = 3;
    }
    if (!need(len)) return;
    // Continuation bytes (0x80-0xBF) and 0xF0-0xFF lead bytes are skipped, one byte each.
    if (b < 0x80 || len > 1) out.append(reinterpret_cast<const char*>(p + position_), len);
    position_ += len;
  }
}

std::vector<float> readFloatArray(Stream& stream, float scale) {
  std::vector<float> out;
  const int32_t n = stream.readInt(true);
  if (!stream.checkCount(n, 4)) return out;
  out.resize(n);
  for (int32_t i = 0; i < n; ++i) out[i] = stream.readFloat() * scale;
  return out;
}

std::vector<int16_t> readShortArray(Stream& stream) {
  std::vector<int16_t> out;
  const int32_t n = stream.readInt(true);
  if (!stream.checkCount(n, 2)) return out;
  out.resize(n);
  for (int32_t i = 0; i < n; ++i) out[i] = stream.readShort();
  return out;
}

std::vector<int32_t> readIntArray(Stream& stream) {
  std::vector<int32_t> out;
  const int32_t n = stream.readInt(true);
  if (!stream.checkCount(n, 1)) return out;
  out.reserve(n);
  for (int32_t i = 0; i < n && !stream.exhausted(); ++i) out.push_back(stream.readInt(true));
  if (stream.exhausted()) out.clear();
  return out;
}
