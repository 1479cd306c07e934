// parseJson says what is wrong but not where; the place comes from a second reading with the
// same reader and limits, done only for a text that failed.
#include "platform/JsonFile.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/Json.h"

namespace platform {

namespace {

constexpr int kMaxDepth = 1024;  // parseJson's

// Stops where parseJson gives up besides the reader's own errors: too deep, a number too big.
struct PlaceFinder : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, PlaceFinder> {
  int depth = 0;
  bool StartObject() { return ++depth <= kMaxDepth; }
  bool StartArray() { return ++depth <= kMaxDepth; }
  bool EndObject(rapidjson::SizeType) { return --depth, true; }
  bool EndArray(rapidjson::SizeType) { return --depth, true; }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    std::string number(text, length);
    errno = 0;
    double d = std::strtod(number.c_str(), nullptr);
    return !(errno == ERANGE && std::isinf(d));
  }
};

size_t errorOffset(const std::string& text) {
  PlaceFinder finder;
  rapidjson::Reader reader;
  rapidjson::MemoryStream stream(text.data(), text.size());
  constexpr unsigned kFlags =
      rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::ParseResult result = reader.Parse<kFlags>(stream, finder);
  return result.IsError() ? result.Offset() : text.size();
}

std::string place(const std::string& text, size_t offset) {
  size_t line = 1, lineStart = 0;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      lineStart = i + 1;
    }
  }
  return std::to_string(line) + ":" + std::to_string(offset - lineStart + 1);
}

}  // namespace

InputFileStatus readJsonObjectFile(const std::filesystem::path& path, Value& object,
                                   std::string* error) {
  std::string text, why;
  InputFileStatus status = readInputFile(path, text, &why);
  if (status != InputFileStatus::ok) {
    if (error) *error = path.string() + ": " + why;
    return status;
  }
  auto parsed = parseJson(text, &why);
  if (!parsed) {
    if (error) *error = path.string() + ":" + place(text, errorOffset(text)) + ": " + why;
    return InputFileStatus::failed;
  }
  if (!parsed->isDictionary()) {
    if (error) *error = path.string() + ": not a JSON object";
    return InputFileStatus::failed;
  }
  object = std::move(*parsed);
  return InputFileStatus::ok;
}

}  // namespace platform
