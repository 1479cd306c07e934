// `gameshell --dump-skeleton`: the loaded skeleton data as pretty JSON, for looking inside files.
#pragma once

#include <ostream>
#include <string>

#include "engine/skeleton/SkeletonData.h"

// Every value the readers set, tables in order. Floats are written in their shortest exact form;
// infinities as the strings "inf" and "-inf".
std::string dumpSkeletonData(const skSkeletonData* data);

// Loads the atlas and the skeleton (reader chosen by file name) and prints the data to `out`:
// 0, or 1 after the failure's log line.
int runSkeletonDump(const std::string& skeletonPath, const std::string& atlasPath, float scale,
                    std::ostream& out);
