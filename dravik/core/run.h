// The run: the index walk, the decoder and the TGA writer joined, each image written to its
// file and every step to the log in walk order. The same run serves the window's "Go" and
// the command-line tool.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dravik/core/record.h"

namespace dravik {

class Log;
class WPackages;
struct Workspace;

// Receives the progress bar's position, 0 to 100.
using Progress = std::function<void(int)>;

// What one image thread reuses: the decoder's buffers and the record being read.
struct Scratch : DecodeScratch {
    GrowBuffer RecordBuffer{65536};
};

// What a run is told and what it counts.
struct RunState {
    // The export directory, ending with a path separator.
    std::string exportDir;
    int64_t maxPixels = kDefaultMaxPixels;
    int imagesWritten = 0;  // over every run
};

struct CacheOutcome {
    bool indexRead = false;  // both files opened and checked, the index read
    int32_t entries = 0;     // entries the walk reached
};

// Exports one cache, hdrPath and datPath being v3d.hdr and v3d.dat. Every failure is a log
// line; none ends the program, and only running out of memory ends the run early.
CacheOutcome ExtractCache(Log& log, const WPackages& packages, RunState& run, Scratch& scratch,
                          const std::filesystem::path& hdrPath,
                          const std::filesystem::path& datPath, const Progress& progress);

// `dir` with a path separator appended unless it already ends in "\" or "/"; where "\" is no
// separator, a closing one becomes "/".
std::string WithTrailingSeparator(std::string dir);

struct RunRequest {
    std::string gameDir;    // ends with a separator
    std::string exportDir;  // ends with a separator; a relative one lies in the game directory
    std::filesystem::path configPath;
    // Names already read from the configuration; when empty, configPath is read.
    std::optional<std::vector<std::string>> packageNames;
    bool gameDirChanged = false;
};

struct RunSummary {
    int imagesWritten = 0;
    int errors = 0;        // error lines of this run
    bool started = false;  // false: the configuration was refused, nothing else was done
};

// Opens the configured palette packages and exports the cache of the game directory. An
// index that reaches no entry at all is an error: such a cache cannot be the game's.
RunSummary RunExtraction(Workspace& ws, const RunRequest& request, const Progress& progress);

}  // namespace dravik
