// The host's JSON input files (settings.json, the device profile): a JSON object read whole, its
// errors said where, "PATH: REASON" or "PATH:LINE:COLUMN: MESSAGE" (from 1, in bytes).
#pragma once

#include <filesystem>
#include <string>

#include "platform/InputFile.h"
#include "platform/Value.h"

namespace platform {

// ok: `object` holds the file's object. missing and failed: `error` says why, with the path.
InputFileStatus readJsonObjectFile(const std::filesystem::path& path, Value& object,
                                   std::string* error);

}  // namespace platform
