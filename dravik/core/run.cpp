#include "dravik/core/run.h"

#include <cstring>
#include <new>

#include "dravik/core/config.h"
#include "dravik/core/index.h"
#include "dravik/core/log.h"
#include "dravik/core/workspace.h"
#include "kd/file_io.h"
#include "kd/imagewrite/tga.h"
#include "kd/le.h"

namespace fs = std::filesystem;

namespace dravik {
namespace {

// Writes the TGA file of `pixels`. The file layer never shows a part of it under its name,
// whatever fails and whenever the run is killed, and leaves a file that already holds exactly
// these bytes alone. A target that cannot be created, even after making its missing
// directories, is a CreateFails; one whose bytes could not all be written a WriteFails.
std::optional<Failure> WriteImageFile(const std::string& path, const ImageHeader& header,
                                      const uint8_t* pixels) {
    const auto tga = kd::img::TgaHeader(header.Width, header.Height, kd::img::TgaRows::TopDown);
    const std::span<const uint8_t> parts[2] = {
        tga, {pixels, size_t(header.Width) * size_t(header.Height) * 4}};
    const fs::path target = kd::PathFromUtf8(path);
    for (int attempt = 0;; ++attempt) {
        try {
            kd::WriteFileComplete(target, parts);
            return std::nullopt;
        } catch (const kd::IoError& e) {
            // Most likely the export directory does not exist yet: make it with every missing
            // level above it and try once more. (A full disk in a folder that exists is not
            // worth a second attempt.)
            std::error_code ec;
            if (attempt == 0 && !fs::is_directory(target.parent_path(), ec)) {
                fs::create_directories(target.parent_path(), ec);
                continue;
            }
            if (e.Step() == kd::IoStep::Write) return Failure(Msg::WriteFails, path);
            return Failure(Msg::CreateFails, path);
        }
    }
}

// The image name of a walk item: sequence, row and column with at least 8, 4 and 4 digits.
void AppendImageName(std::string& path, const WalkItem& item) {
    char name[48];
    const int n = std::snprintf(name, sizeof name, "%.8d_%.4d_%.4d.tga", item.sequence, item.row,
                                item.column);
    path.append(name, size_t(n));
}

// One item: its record read, decoded and written; true when the file was written.
bool ExportImage(Log& log, CacheFile& dat, const WalkItem& item, RunState& run, Scratch& scratch,
                 std::string& path) {
    const uint32_t position = item.position;
    log.Write(Message(Msg::File, item.sequence, item.row, item.column));
    if (position >= dat.Size()) {
        log.Write(Message(Msg::RecordBeyondDat, position));
        return false;
    }
    uint8_t length[2] = {0, 0};
    const bool haveLength = dat.ReadAt(position, length, 2) == 2;
    const uint16_t L = kd::LoadU16(length);
    if (!scratch.RecordBuffer.Grow(L)) {  // it starts at 65,536 bytes: only fails if that failed
        log.Write(Message(Msg::RecordNoMemory, position, L));
        return false;
    }
    if (!haveLength || dat.ReadAt(uint64_t(position) + 2, scratch.RecordBuffer.Data(), L) != L) {
        log.Write(Message(Msg::RecordPastDat, position));
        return false;
    }
    const uint8_t* rec = scratch.RecordBuffer.Data();
    if (L >= 16)
        log.Write(Message(Msg::Dimensions, kd::LoadS32(rec), kd::LoadS32(rec + 4),
                          kd::LoadS32(rec + 8), kd::LoadS32(rec + 12)));
    ImageHeader header;
    if (auto failure =
            DecodeRecord(std::span(rec, L), *item.palette, scratch, run.maxPixels, header)) {
        log.Write(failure->Prepend(int64_t(position)));
        return false;
    }

    path.assign(run.exportDir);
    AppendImageName(path, item);
    if (auto failure = WriteImageFile(path, header, scratch.PixelBuffer.Data())) {
        log.Write(*failure);
        return false;
    }
    ++run.imagesWritten;
    return true;
}

}  // namespace

CacheOutcome ExtractCache(Log& log, const WPackages& packages, RunState& run, Scratch& scratch,
                          const fs::path& hdrPath, const fs::path& datPath,
                          const Progress& progress) {
    CacheOutcome outcome;
    try {
        IndexWalk walk(packages);
        if (auto failure = walk.Open(hdrPath)) {
            log.Write(*failure);
            return outcome;
        }
        CacheFile dat;
        if (!dat.Open(datPath)) {
            log.Write(Message(Msg::OpenFails, kd::PathToUtf8(datPath)));
            return outcome;
        }
        // The index file is checked first, and only one of the two magics is ever reported.
        std::optional<Failure> failure = walk.CheckMagic();
        if (!failure) failure = CheckDatMagic(dat);
        if (!failure) failure = walk.ReadIndex();
        if (failure) {
            log.Write(*failure);
            return outcome;
        }
        outcome.indexRead = true;

        WalkItem item;
        std::string path;
        path.reserve(run.exportDir.size() + 32);
        for (;;) {
            const bool more = walk.Next(item);
            if (progress)
                for (const int p : item.progress) progress(p);
            for (const Message& m : item.before) log.Write(m);
            outcome.entries = walk.EntriesReached();
            if (!more) break;
            ExportImage(log, dat, item, run, scratch, path);
        }
    } catch (const std::bad_alloc&) {
        log.Write(Message(Msg::OutOfMemory));
    }
    return outcome;
}

std::string WithTrailingSeparator(std::string dir) {
#ifndef _WIN32
    // "\" separates nothing here, yet a directory typed with a closing one must be found.
    if (!dir.empty() && dir.back() == '\\') dir.back() = '/';
#endif
    if (dir.empty() || (dir.back() != '\\' && dir.back() != '/'))
        dir += char(fs::path::preferred_separator);
    return dir;
}

RunSummary RunExtraction(Workspace& ws, const RunRequest& request, const Progress& progress) {
    const int errorsBefore = ws.log.ErrorCount();
    const int imagesBefore = ws.imagesWritten;
    RunSummary summary;
    auto finish = [&] {
        ws.log.Flush();
        summary.imagesWritten = ws.imagesWritten - imagesBefore;
        summary.errors = ws.log.ErrorCount() - errorsBefore;
        return summary;
    };

    std::vector<std::string> names;
    if (request.packageNames) {
        names = *request.packageNames;
    } else if (auto failure = ReadPackageConfig(request.configPath, names)) {
        ws.log.Write(*failure);  // and nothing else: the run does not start
        return finish();
    }
    summary.started = true;
    try {
        // The original made the game directory the current one for the rest of the run;
        // taking relative names from it explicitly gives the same result without touching
        // the process.
        const fs::path gameDir = kd::PathFromUtf8(request.gameDir);
        OpenPalettePackages(ws.log, ws.packages, names, gameDir, request.gameDirChanged);

        ws.exportDir = kd::PathFromUtf8(request.exportDir).is_relative()
                           ? request.gameDir + request.exportDir
                           : request.exportDir;
        const std::string sep(1, char(fs::path::preferred_separator));
        const std::string cache = request.gameDir + "v3d_cache" + sep;
        const CacheOutcome outcome =
            ExtractCache(ws.log, ws.packages, ws, ws, kd::PathFromUtf8(cache + "v3d.hdr"),
                         kd::PathFromUtf8(cache + "v3d.dat"), progress);
        if (outcome.indexRead && outcome.entries == 0)
            ws.log.Write(Message(Msg::IndexHoldsNoImage));
    } catch (const std::bad_alloc&) {
        ws.log.Write(Message(Msg::OutOfMemory));
    }
    return finish();
}

}  // namespace dravik
