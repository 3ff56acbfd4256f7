// The extractor's pipeline in one include, and its entry points in terms of a Workspace.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "dravik/core/index.h"
#include "dravik/core/record.h"
#include "dravik/core/run.h"
#include "dravik/core/workspace.h"

namespace dravik {

inline CacheOutcome ExtractCache(Workspace& ws, const std::filesystem::path& hdrPath,
                                 const std::filesystem::path& datPath, const Progress& progress) {
    return ExtractCache(ws.log, ws.packages, ws, ws, hdrPath, datPath, progress);
}

// Why a record cannot be decoded: the text that follows "Image record at N " in its line.
using DecodeError = std::optional<std::string>;

// DecodeRecord with its failure as that text.
DecodeError DecodeImage(std::span<const uint8_t> body, const EntryPalette& palette,
                        GrowBuffer& rowTable, GrowBuffer& pixels, int64_t maxPixels,
                        ImageHeader& header);

}  // namespace dravik
