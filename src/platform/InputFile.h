// Input files given to the host (bundle Info.plist, settings.json, the device profile, the
// events file) are read whole, but never more than a cap: a device file or a huge file must not
// exhaust memory.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace platform {

constexpr size_t kInputFileLimit = 16 * 1024 * 1024;

enum class InputFileStatus { ok, missing, failed };

// `regular` refuses FIFOs, devices and sockets without waiting on them, for files the
// application keeps itself, where only a regular file makes sense.
enum class InputFileKind { any, regular };

// Reads the whole file into `bytes`. On failure `error` (when given) says why, without the path:
// missing, a directory, not a regular file, unreadable, or larger than `limit`.
InputFileStatus readInputFile(const std::filesystem::path& path, std::string& bytes,
                              std::string* error = nullptr, size_t limit = kInputFileLimit,
                              InputFileKind kind = InputFileKind::any);

}  // namespace platform
