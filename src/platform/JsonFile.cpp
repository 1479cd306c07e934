// A JSON object file, its errors placed by line and column.
#include "platform/JsonFile.h"

#include "platform/Json.h"

namespace platform {

namespace {

// With offset 4 in "{\n  x", the newline at 1 sets lineStart to 2, which gives "2:3".
std::string place(const std::string& text, size_t offset) {
  size_t line = 1, lineStart = 0;
  // A newline at `offset` itself is not counted, so an error there is placed on the line it ends.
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
  size_t offset = 0;
  auto parsed = parseJson(text, &why, &offset);
  if (!parsed) {
    if (error) *error = path.string() + ":" + place(text, offset) + ": " + why;
    return InputFileStatus::failed;
  }
  // parseJson also accepts arrays and scalars; the text parsed whole, so there is no position to
  // report.
  if (!parsed->isDictionary()) {
    if (error) *error = path.string() + ": not a JSON object";
    return InputFileStatus::failed;
  }
  // Assigned only here, so every failure above leaves the caller's `object` as it was.
  object = std::move(*parsed);
  return InputFileStatus::ok;
}

}  // namespace platform
