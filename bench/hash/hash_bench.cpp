// MD5 against OpenSSL's MD5(), Base64 against EVP_EncodeBlock/EVP_DecodeBlock.
#define OPENSSL_SUPPRESS_DEPRECATED  // MD5() is the peer on purpose
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cstdlib>
#include <vector>

#include "engine/base64.h"
#include "shell/md5/hl_md5.h"

namespace {

std::vector<unsigned char> bytes(size_t n) {
  std::vector<unsigned char> v(n);
  unsigned x = 12345;
  for (auto& b : v) b = static_cast<unsigned char>((x = x * 1103515245 + 12345) >> 16);
  return v;
}

void BM_Md5Class(benchmark::State& state) {
  auto data = bytes(state.range(0));
  unsigned char digest[16];
  for (auto _ : state) {
    HL_MD5_CTX ctx;
    MD5::MD5Init(&ctx);
    MD5::MD5Update(&ctx, data.data(), static_cast<unsigned int>(data.size()));
    MD5::MD5Final(digest, &ctx);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}

void BM_Md5OpenSSL(benchmark::State& state) {
  auto data = bytes(state.range(0));
  unsigned char digest[16];
  for (auto _ : state) {
    ::MD5(data.data(), data.size(), digest);
    benchmark::DoNotOptimize(digest);
  }
  state.SetBytesProcessed(state.iterations() * data.size());
}

constexpr int kBase64Size = 64 * 1024;

void BM_Base64Encode(benchmark::State& state) {
  auto data = bytes(kBase64Size);
  for (auto _ : state) {
    char* out = nullptr;
    benchmark::DoNotOptimize(cocos2d::base64Encode(data.data(), kBase64Size, &out));
    std::free(out);
  }
  state.SetBytesProcessed(state.iterations() * kBase64Size);
}

void BM_Base64EncodeOpenSSL(benchmark::State& state) {
  auto data = bytes(kBase64Size);
  std::vector<unsigned char> out(cocos2d::base64EncodedLength(kBase64Size) + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(EVP_EncodeBlock(out.data(), data.data(), kBase64Size));
  }
  state.SetBytesProcessed(state.iterations() * kBase64Size);
}

std::vector<unsigned char> encoded() {
  auto data = bytes(kBase64Size);
  std::vector<unsigned char> text(cocos2d::base64EncodedLength(kBase64Size));
  cocos2d::base64EncodeTo(data.data(), data.size(), reinterpret_cast<char*>(text.data()));
  return text;
}

void BM_Base64Decode(benchmark::State& state) {
  auto text = encoded();
  for (auto _ : state) {
    unsigned char* out = nullptr;
    benchmark::DoNotOptimize(
        cocos2d::base64Decode(text.data(), static_cast<unsigned int>(text.size()), &out));
    std::free(out);
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_Base64DecodeOpenSSL(benchmark::State& state) {
  auto text = encoded();
  std::vector<unsigned char> out(text.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        EVP_DecodeBlock(out.data(), text.data(), static_cast<int>(text.size())));
  }
  state.SetBytesProcessed(state.iterations() * text.size());
}

}  // namespace

BENCHMARK(BM_Md5Class)->Arg(64)->Arg(1024)->Arg(64 * 1024);
BENCHMARK(BM_Md5OpenSSL)->Arg(64)->Arg(1024)->Arg(64 * 1024);
BENCHMARK(BM_Base64Encode);
BENCHMARK(BM_Base64EncodeOpenSSL);
BENCHMARK(BM_Base64Decode);
BENCHMARK(BM_Base64DecodeOpenSSL);

BENCHMARK_MAIN();
