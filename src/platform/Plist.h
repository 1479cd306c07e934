// Property lists <-> Value, on libplist (XML and binary forms are both read).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Value.h"

namespace platform {

// Arrays and dictionaries nested deeper than this are refused on reading and writing (libplist
// recurses once per level, so hostile nesting would otherwise exhaust the stack).
constexpr int kMaxPlistDepth = 512;

// Whether the bytes (a binary or an XML property list) nest containers no deeper than `limit`,
// found without recursion and before libplist sees them. Malformed binary structure is refused,
// as are binary dictionary keys that libplist cannot hand over (not a string, or a NUL inside).
bool plistNestingWithin(std::string_view bytes, int limit = kMaxPlistDepth);

std::optional<Value> parsePlist(const std::string& bytes);
std::optional<Value> readPlistFile(const std::filesystem::path& path);
// Empty for a value nested deeper than kMaxPlistDepth.
std::string writePlistXml(const Value& value);
std::string writePlistBinary(const Value& value);
// Writes to a temporary file and renames it, so a crash never leaves half a file. False for a
// value nested too deeply.
bool writePlistFile(const std::filesystem::path& path, const Value& value, bool binary = true);

}  // namespace platform
