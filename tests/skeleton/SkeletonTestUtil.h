// Shared fixtures for the skeleton suites: log capture and one-call reads of bytes or text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/SkeletonData.h"
#include "engine/skeleton/SkeletonJson.h"
#include "platform/Log.h"
#include "skeleton/SkelWriter.h"
#include "skeleton/SkeletonBinary.h"
#include "skeleton/Stream.h"

namespace sktest {

// Collects log lines for the life of the object.
class LogCapture {
 public:
  LogCapture() {
    previous_ = platform::setLogSink([this](std::string_view l) { lines.emplace_back(l); });
  }
  ~LogCapture() { platform::setLogSink(previous_); }
  std::vector<std::string> lines;

 private:
  platform::LogSink previous_;
};

struct DataDeleter {
  void operator()(skSkeletonData* d) const { skSkeletonData_dispose(d); }
};
using DataPtr = std::unique_ptr<skSkeletonData, DataDeleter>;

struct LoaderDeleter {
  void operator()(skAttachmentLoader* l) const { skAttachmentLoader_dispose(l); }
};
using LoaderPtr = std::unique_ptr<skAttachmentLoader, LoaderDeleter>;

// Reads with the given loader (a plain one, making every attachment, when null).
inline DataPtr readBinary(const std::string& bytes, float scale = 1,
                          skAttachmentLoader* loader = nullptr) {
  LoaderPtr plain(loader ? nullptr : skelw::createPlainLoader());
  skSkeletonBinary* reader = skSkeletonBinary_createWithLoader(loader ? loader : plain.get());
  reader->scale = scale;
  Stream stream(bytes);
  DataPtr data(skSkeletonBinary_readSkeletonData(reader, &stream));
  skSkeletonBinary_dispose(reader);
  return data;
}

inline DataPtr readJson(const std::string& text, float scale = 1,
                        skAttachmentLoader* loader = nullptr) {
  LoaderPtr plain(loader ? nullptr : skelw::createPlainLoader());
  skSkeletonJson* reader = skSkeletonJson_createWithLoader(loader ? loader : plain.get());
  reader->scale = scale;
  DataPtr data(skSkeletonJson_readSkeletonData(reader, text.data(), text.size()));
  skSkeletonJson_dispose(reader);
  return data;
}

}  // namespace sktest
