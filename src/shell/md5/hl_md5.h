// MD5 message digest (RFC 1321) over an explicit context, as the "hash" script module uses it.
#pragma once

static_assert(sizeof(unsigned long) == 8, "HL_MD5_CTX assumes 64-bit unsigned long");

// The MD5 context; 112 bytes.
struct HL_MD5_CTX {
  unsigned long state[4];    // chaining values A, B, C, D; only the low 32 bits are significant
  unsigned long count[2];    // message length in bits: count[0], then its carry word
  unsigned char buffer[64];  // bytes of the current block not yet transformed
};

// A class without data members: every operation works on the context the caller passes.
class MD5 {
 public:
  static void MD5Init(HL_MD5_CTX* context);
  static void MD5Update(HL_MD5_CTX* context, const unsigned char* input, unsigned int inputLen);
  // Writes the 16 digest bytes and clears the context.
  static void MD5Final(unsigned char digest[16], HL_MD5_CTX* context);
  static void MD5Transform(unsigned long state[4], const unsigned char block[64]);
  // Words <-> little-endian bytes; len counts bytes and is a multiple of 4.
  static void Encode(unsigned char* output, const unsigned long* input, unsigned int len);
  static void Decode(unsigned long* output, const unsigned char* input, unsigned int len);
};
