// Property lists <-> Value, on libplist (XML and binary forms are both read).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/Value.h"

namespace platform {

std::optional<Value> parsePlist(const std::string& bytes);
std::optional<Value> readPlistFile(const std::filesystem::path& path);
std::string writePlistXml(const Value& value);
std::string writePlistBinary(const Value& value);
// Writes to a temporary file and renames it, so a crash never leaves half a file.
bool writePlistFile(const std::filesystem::path& path, const Value& value, bool binary = true);

}  // namespace platform
