// MD5 against OpenSSL's MD5(), Base64 against EVP_EncodeBlock/EVP_DecodeBlock.
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5() is the peer on purpose
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdlib>
#include <vector>

#include "engine/base64.h"
#include "shell/md5/hl_md5.h"
#include "support/GoalReporter.h"
#include "support/Paired.h"

namespace {

// A fixed seed gives every run the same bytes. The low bits of such a generator repeat quickly,
// hence the shift: with a 32-bit unsigned, the first state is 3554416254, and its bits 16 to 23
// give 220.
std::vector<unsigned char> bytes(size_t n) {
  std::vector<unsigned char> v(n);
  unsigned x = 12345;
  for (auto& b : v) b = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
  return v;
}

void BM_PairedMd5(benchmark::State& state) {
  auto data = bytes(state.range(0));
  unsigned char digest[16];
  benchsupport::paired(
      state,
      [&] {
        // The context is set up and finished inside the timed call because the peer's one-shot
        // MD5() does both itself.
        HL_MD5_CTX ctx;
        MD5::MD5Init(&ctx);
        MD5::MD5Update(&ctx, data.data(), static_cast<unsigned int>(data.size()));
        MD5::MD5Final(digest, &ctx);
        benchmark::DoNotOptimize(digest);
      },
      [&] {
        ::MD5(data.data(), data.size(), digest);
        benchmark::DoNotOptimize(digest);
      });
}

constexpr int kBase64Size = 64 * 1024;

// The engine's forms allocate their result; the peer writes into a buffer made once.
void BM_PairedBase64Encode(benchmark::State& state) {
  auto data = bytes(kBase64Size);
  // EVP_EncodeBlock ends its text with a NUL, which the extra byte holds: 65536 bytes make 21846
  // groups of three, the last one padded, so 87384 characters and the NUL.
  std::vector<unsigned char> out(cocos2d::base64EncodedLength(kBase64Size) + 1);
  benchsupport::paired(
      state,
      [&] {
        char* text = nullptr;
        benchmark::DoNotOptimize(cocos2d::base64Encode(data.data(), kBase64Size, &text));
        std::free(text);
      },
      [&] { benchmark::DoNotOptimize(EVP_EncodeBlock(out.data(), data.data(), kBase64Size)); });
}

void BM_PairedBase64Decode(benchmark::State& state) {
  auto data = bytes(kBase64Size);
  std::vector<unsigned char> text(cocos2d::base64EncodedLength(kBase64Size));
  cocos2d::base64EncodeTo(data.data(), data.size(), reinterpret_cast<char*>(text.data()));
  // EVP_DecodeBlock writes three bytes for every four characters, padding included, so 87384
  // characters give 65538 bytes, two more than were encoded. A buffer as long as the text covers
  // that.
  std::vector<unsigned char> out(text.size());
  benchsupport::paired(
      state,
      [&] {
        unsigned char* bytes = nullptr;
        benchmark::DoNotOptimize(
            cocos2d::base64Decode(text.data(), static_cast<unsigned int>(text.size()), &bytes));
        std::free(bytes);
      },
      [&] {
        benchmark::DoNotOptimize(
            EVP_DecodeBlock(out.data(), text.data(), static_cast<int>(text.size())));
      });
}

}  // namespace

// A 64-byte message fills one MD5 block and its padding needs a second, so this size shows the
// per-call overhead most.
BENCHMARK(BM_PairedMd5)->Arg(64)->Arg(1024)->Arg(64 * 1024);
BENCHMARK(BM_PairedBase64Encode);
BENCHMARK(BM_PairedBase64Decode);

// Goals on the "ratio" counters (subject time / peer time, median of the pairs).
int main(int argc, char** argv) {
  using benchsupport::Goal;
  // Each key joins a benchmark's name, its argument if it has one, and the counter, so a change to
  // a name or size must be repeated here. The zlib and cjson benchmarks are registered in
  // extensions_bench.cpp.
  std::vector<Goal> goals = {
      {"BM_PairedMd5/64/ratio", "MD5, 64 bytes, vs OpenSSL", 1.5},
      {"BM_PairedMd5/1024/ratio", "MD5, 1 KiB, vs OpenSSL", 1.5},
      {"BM_PairedMd5/65536/ratio", "MD5, 64 KiB, vs OpenSSL", 1.5},
      {"BM_PairedBase64Encode/ratio", "Base64 encode, 64 KiB, vs EVP_EncodeBlock", 2.0},
      {"BM_PairedBase64Decode/ratio", "Base64 decode, 64 KiB, vs EVP_DecodeBlock", 2.0},
      {"BM_PairedZlibCompress/ratio", "zlib.compress vs compress()", 1.1},
      {"BM_PairedZlibUncompress/ratio", "zlib.uncompress vs uncompress()", 1.2},
      {"BM_PairedCjsonDecodeLuaNil/collect_between:0/ratio", "cjson decode, nulls stripped vs kept",
       1.1},
      {"BM_PairedCjsonDecodeLuaNil/collect_between:1/ratio",
       "cjson decode, nulls stripped vs kept (GC between)", 1.1},
  };
  return benchsupport::runWithGoals(
      argc, argv,
      "ratios (subject time / peer time, median of the pairs; below 1: faster):", goals);
}
