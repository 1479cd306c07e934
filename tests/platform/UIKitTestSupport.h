// Shared by the UIKit tests: a fixture that starts and ends with a fresh application, and a
// collector of trace lines.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Trace.h"
#include "platform/UIApplication.h"

// Collects trace lines of the kinds a test asks for.
class TraceLines {
 public:
  TraceLines() {
    id_ = platform::addTraceObserver([this](std::string_view kind, std::string_view detail) {
      lines.push_back(std::string(kind) + " " + std::string(detail));
    });
  }
  ~TraceLines() { platform::removeTraceObserver(id_); }
  std::vector<std::string> lines;

 private:
  int id_;
};

class UIKitFixture : public ::testing::Test {
 protected:
  void SetUp() override { platform::UIApplication::sharedApplication().reset(); }
  void TearDown() override { platform::UIApplication::sharedApplication().reset(); }
};
