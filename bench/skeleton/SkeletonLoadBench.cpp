// Loading one skeleton (30 bones, 4 meshes, 10 animations) from its binary and its JSON file, and
// RapidJSON's bare parse of the same JSON as the text reader's peer. Throughput is per file size.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>

#include "engine/Log.h"
#include "engine/skeleton/SkeletonJson.h"
#include "platform/Log.h"
#include "skeleton/SkelWriter.h"
#include "skeleton/SkeletonBinary.h"
#include "skeleton/Stream.h"

namespace {

struct Files {
  std::string binary, json, atlasText, dir, binaryPath, jsonPath;
  skAtlas* atlas = nullptr;

  // One sample skeleton is written in both formats, so the binary and JSON readers load the same
  // content. The strings feed the in-memory runs and the files feed the others.
  Files() {
    skelw::Skeleton s = skelw::makeSample(30, 4, 10, true);
    binary = skelw::writeBinary(s);
    json = skelw::writeJson(s);
    atlasText = skelw::writeAtlas(s);
    atlas = skAtlas_create(atlasText.data(), static_cast<int>(atlasText.size()));
    dir = (std::filesystem::temp_directory_path() / "gameshell-skeleton-bench").string();
    std::filesystem::create_directories(dir);
    binaryPath = dir + "/hero.skel";
    jsonPath = dir + "/hero.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // benchmark opens it. A file left by an earlier run is overwritten.
    std::ofstream(binaryPath, std::ios::binary) << binary;
    std::ofstream(jsonPath, std::ios::binary) << json;
  }
};

Files& files() {
  // Built on the first call and then shared, also when the library calls a benchmark again to
  // settle its iteration count. Callers fetch it before their timed loop, which keeps the setup
  // out of the figures.
  static Files f;
  return f;
}

void BM_BinaryFile(benchmark::State& state) {
  Files& f = files();
  // The reader is created once, outside the loop, and reused for every load.
  skSkeletonBinary* reader = skSkeletonBinary_create(f.atlas);
  for (auto _ : state) {
    skSkeletonData* d = skSkeletonBinary_readSkeletonDataFile(reader, f.binaryPath.c_str());
    if (!d) state.SkipWithError("binary read failed");
    // Freeing the data is timed along with reading it, here and in the other three loaders.
    skSkeletonData_dispose(d);
  }
  skSkeletonBinary_dispose(reader);
  // Each format is rated by its own size, so compare load times between formats, not bytes per
  // second. If a 10 KB binary and a 40 KB JSON both took 1 ms, they would show about 10 and 40
  // MB/s.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.binary.size()));
}

void BM_JsonFile(benchmark::State& state) {
  Files& f = files();
  skSkeletonJson* reader = skSkeletonJson_create(f.atlas);
  for (auto _ : state) {
    skSkeletonData* d = skSkeletonJson_readSkeletonDataFile(reader, f.jsonPath.c_str());
    if (!d) state.SkipWithError("JSON read failed");
    skSkeletonData_dispose(d);
  }
  skSkeletonJson_dispose(reader);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.json.size()));
}

// Set against BM_BinaryFile, this shows what going through the file system adds.
void BM_BinaryMemory(benchmark::State& state) {
  Files& f = files();
  skSkeletonBinary* reader = skSkeletonBinary_create(f.atlas);
  for (auto _ : state) {
    // Each pass reads from a new stream, not one that an earlier read has gone through, so its
    // construction is part of the time.
    Stream stream(f.binary);
    skSkeletonData* d = skSkeletonBinary_readSkeletonData(reader, &stream);
    if (!d) state.SkipWithError("binary read failed");
    skSkeletonData_dispose(d);
  }
  skSkeletonBinary_dispose(reader);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.binary.size()));
}

void BM_JsonMemory(benchmark::State& state) {
  Files& f = files();
  skSkeletonJson* reader = skSkeletonJson_create(f.atlas);
  for (auto _ : state) {
    skSkeletonData* d = skSkeletonJson_readSkeletonData(reader, f.json.data(), f.json.size());
    if (!d) state.SkipWithError("JSON read failed");
    skSkeletonData_dispose(d);
  }
  skSkeletonJson_dispose(reader);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.json.size()));
}

// The peer: the same parse call the text reader makes, without building anything.
void BM_RapidJsonParse(benchmark::State& state) {
  Files& f = files();
  for (auto _ : state) {
    rapidjson::Document doc;
    // The iterative flag keeps RapidJSON from recursing on nested values, so this time is not that
    // of its default parser. The document is new each pass, which puts allocating and freeing its
    // tree in the figure.
    doc.Parse<rapidjson::kParseIterativeFlag>(f.json.data(), f.json.size());
    // Using the result keeps the compiler from discarding the parse as dead code.
    benchmark::DoNotOptimize(doc.IsObject());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(f.json.size()));
}

BENCHMARK(BM_BinaryFile);
BENCHMARK(BM_JsonFile);
BENCHMARK(BM_BinaryMemory);
BENCHMARK(BM_JsonMemory);
// This one parses from memory, so BM_JsonMemory is its counterpart: the gap between them is
// roughly the cost of building and freeing the skeleton.
BENCHMARK(BM_RapidJsonParse);

}  // namespace

BENCHMARK_MAIN();
