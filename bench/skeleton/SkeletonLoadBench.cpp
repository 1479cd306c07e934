// Loading one skeleton (30 bones, 4 meshes, 10 animations) from its binary and its JSON form,
// each against a peer in the same loop: RapidJSON's bare parse of the same JSON, and for a file
// the same reader on the bytes in memory.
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
#include "support/GoalReporter.h"
#include "support/Paired.h"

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

// One load each; a failed load skips the benchmark.
void readBinaryFile(benchmark::State& state, skSkeletonBinary* reader, const Files& f) {
  skSkeletonData* d = skSkeletonBinary_readSkeletonDataFile(reader, f.binaryPath.c_str());
  if (!d) state.SkipWithError("binary read failed");
  skSkeletonData_dispose(d);
}

void readBinaryMemory(benchmark::State& state, skSkeletonBinary* reader, const Files& f) {
  Stream stream(f.binary);
  skSkeletonData* d = skSkeletonBinary_readSkeletonData(reader, &stream);
  if (!d) state.SkipWithError("binary read failed");
  skSkeletonData_dispose(d);
}

void readJsonFile(benchmark::State& state, skSkeletonJson* reader, const Files& f) {
  skSkeletonData* d = skSkeletonJson_readSkeletonDataFile(reader, f.jsonPath.c_str());
  if (!d) state.SkipWithError("JSON read failed");
  skSkeletonData_dispose(d);
}

void readJsonMemory(benchmark::State& state, skSkeletonJson* reader, const Files& f) {
  skSkeletonData* d = skSkeletonJson_readSkeletonData(reader, f.json.data(), f.json.size());
  if (!d) state.SkipWithError("JSON read failed");
  skSkeletonData_dispose(d);
}

// The text reader's peer: the same parse call it makes, without building anything.
void parseJson(const Files& f) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseIterativeFlag>(f.json.data(), f.json.size());
  benchmark::DoNotOptimize(doc.IsObject());
}

struct Readers {
  explicit Readers(const Files& f)
      : binary(skSkeletonBinary_create(f.atlas)), json(skSkeletonJson_create(f.atlas)) {}
  ~Readers() {
    skSkeletonBinary_dispose(binary);
    skSkeletonJson_dispose(json);
  }
  skSkeletonBinary* binary;
  skSkeletonJson* json;
};

// The text reader against the bare parse of its text.
void BM_PairedJsonVsParse(benchmark::State& state) {
  Files& f = files();
  Readers r(f);
  benchsupport::paired(
      state, [&] { readJsonMemory(state, r.json, f); }, [&] { parseJson(f); });
}

// The binary reader against the bare parse of the same skeleton's text.
void BM_PairedBinaryVsParse(benchmark::State& state) {
  Files& f = files();
  Readers r(f);
  benchsupport::paired(
      state, [&] { readBinaryMemory(state, r.binary, f); }, [&] { parseJson(f); });
}

// Each reader from its file against the same reader from memory: the cost of the file.
void BM_PairedBinaryFileVsMemory(benchmark::State& state) {
  Files& f = files();
  Readers r(f);
  benchsupport::paired(
      state, [&] { readBinaryFile(state, r.binary, f); },
      [&] { readBinaryMemory(state, r.binary, f); });
}

void BM_PairedJsonFileVsMemory(benchmark::State& state) {
  Files& f = files();
  Readers r(f);
  benchsupport::paired(
      state, [&] { readJsonFile(state, r.json, f); }, [&] { readJsonMemory(state, r.json, f); });
}

BENCHMARK(BM_PairedJsonVsParse);
BENCHMARK(BM_PairedBinaryVsParse);
BENCHMARK(BM_PairedBinaryFileVsMemory);
BENCHMARK(BM_PairedJsonFileVsMemory);

}  // namespace

int main(int argc, char** argv) {
  return benchsupport::runWithGoals(
      argc, argv, "ratios (subject time / peer time, median of the pairs; below 1: faster):",
      {{"BM_PairedJsonVsParse/ratio", "JSON reader vs RapidJSON's parse alone", 2.0},
       {"BM_PairedBinaryVsParse/ratio", "binary reader vs RapidJSON's parse of the JSON", 1.0},
       {"BM_PairedBinaryFileVsMemory/ratio", "binary reader, file vs memory", 1.2},
       {"BM_PairedJsonFileVsMemory/ratio", "JSON reader, file vs memory", 1.2}});
}
