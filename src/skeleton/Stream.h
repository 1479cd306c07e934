// A big-endian byte cursor over a whole skeleton file held in memory.
//
// Encodings: byte; int32 and int16 big-endian two's complement; float an int32 holding the
// IEEE-754 bits; varint 1 to 5 bytes, 7 bits per byte, least significant group first, the fifth
// byte contributing all 8 bits (optionally zig-zag folded); text a varint n then n - 1 UTF-8
// characters (n of 0 or 1 is the empty text); arrays a varint count then the elements.
//
// Reads never pass the end: a read that needs more bytes than are left returns 0 (or the empty
// text), moves to the end and marks the stream exhausted, and every later read returns 0 at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Stream {
 public:
  // Through the engine's file search; a file that cannot be read gives an empty stream.
  static std::unique_ptr<Stream> create(const std::string& filename);
  explicit Stream(std::string bytes);

  int32_t size() const { return size_; }
  int32_t position() const { return position_; }
  int32_t remaining() const { return size_ - position_; }
  bool exhausted() const { return exhausted_; }

  uint8_t readByte();
  int16_t readShort();
  int32_t readInt();
  // A varint; without optimizePositive it is zig-zag decoded.
  int32_t readInt(bool optimizePositive);
  float readFloat();
  std::string readString();
  // Checks a count read just now: negative, or more elements of elementSize bytes than are left,
  // exhausts the stream and gives false.
  bool checkCount(int32_t count, int32_t elementSize);

 private:
  // The characters from the first non-ASCII one on.
  void readUtf8_slow(std::string& out, int32_t charsLeft);
  bool need(int32_t n);
  void exhaust();

  // Exactly size_ bytes, so a sanitizer sees any read past the end.
  std::unique_ptr<uint8_t[]> data_;
  int32_t size_ = 0;
  int32_t position_ = 0;
  bool exhausted_ = false;
};

// Counted arrays; empty (and the stream exhausted) when the count does not fit the bytes left.
std::vector<float> readFloatArray(Stream& stream, float scale);
std::vector<int16_t> readShortArray(Stream& stream);
std::vector<int32_t> readIntArray(Stream& stream);
