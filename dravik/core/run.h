// The run: the index walk, the decoder and the TGA writer joined, each image written to its
// file and every step to the log in walk order. The same run serves the window's "Go" and
// the command-line tool.
#pragma once

#include <atomic>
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

// What one image thread reuses: the decoder's buffers, the record being read and the encoded
// file.
struct Scratch : DecodeScratch {
    GrowBuffer RecordBuffer{65536};
    std::vector<uint8_t> Encoded;
};

enum class ImageFormat : uint8_t { Tga, Png };

// "SSSSSSSS_RRRR_CCCC.tga" (or .png): sequence, row and column with at least 8, 4 and 4 digits.
std::string ImageFileName(int32_t sequence, int32_t row, int32_t column, ImageFormat format);

// Where a run stands, after each image it has logged.
struct RunStatus {
    int64_t done = 0;   // images logged: written, skipped or failed
    int64_t total = 0;  // images the walk reaches in all
    int64_t written = 0, skipped = 0;
    int errors = 0;                             // error lines so far
    int32_t sequence = 0, row = 0, column = 0;  // the image logged last
};
using StatusReport = std::function<void(const RunStatus&)>;

// What a run is told and what it counts.
struct RunState {
    // The export directory, ending with a path separator.
    std::string exportDir;
    int64_t maxPixels = kDefaultMaxPixels;
    int imagesWritten = 0;  // over every run
    int imagesSkipped = 0;  // over every run
    // Images decoded, encoded and written at once. Files and log are the same for any count.
    int jobs = 1;
    ImageFormat format = ImageFormat::Tga;
    // An output file that already holds an image of this size is left alone and counted.
    bool skipExisting = false;
    // Set from anywhere (a signal handler, another thread): the run stops after the images
    // being written, logs "Cancelled." and returns.
    const std::atomic<bool>* cancel = nullptr;
    // Called on the run's thread after every image; also makes the run count the images first.
    StatusReport status;
    // Called first on every thread that decodes and writes images beside the run's own (with
    // two jobs or more): a window lowers their priority below that of the run's thread, which
    // hands it the status and must not keep it waiting.
    std::function<void()> imageThreadStarted;
};

struct CacheOutcome {
    bool indexRead = false;  // both files opened and checked, the index read
    int32_t entries = 0;     // entries the walk reached
    bool cancelled = false;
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
    int imagesSkipped = 0;
    int errors = 0;        // error lines of this run
    bool started = false;  // false: the configuration was refused, nothing else was done
    bool cancelled = false;
};

// Opens the configured palette packages and exports the cache of the game directory. An
// index that reaches no entry at all is an error: such a cache cannot be the game's.
RunSummary RunExtraction(Workspace& ws, const RunRequest& request, const Progress& progress);

// One image as the walk reaches it, without decoding it.
struct ListedImage {
    enum class Palette : uint8_t { Own, Package, None };
    int32_t sequence = 0, row = 0, column = 0;
    ImageHeader header;
    Palette palette = Palette::None;
    uint32_t position = 0;  // of the record in v3d.dat
};
using ListReport = std::function<void(const ListedImage&)>;

// Walks the cache as ExtractCache does, writing no file: every image whose record header can
// be read is reported in walk order; the walk's lines and the records that cannot be read go
// to the log.
CacheOutcome ListCache(Log& log, const WPackages& packages, const std::filesystem::path& hdrPath,
                       const std::filesystem::path& datPath, const ListReport& report);

// RunExtraction's steps with ListCache in place of the export.
RunSummary RunListing(Workspace& ws, const RunRequest& request, const ListReport& report);

}  // namespace dravik
