#include "dravik/core/cache.h"

namespace dravik {

DecodeError DecodeImage(std::span<const uint8_t> body, const EntryPalette& palette,
                        GrowBuffer& rowTable, GrowBuffer& pixels, int64_t maxPixels,
                        ImageHeader& header) {
    std::optional<Failure> failure =
        DecodeRecord(body, palette, rowTable, pixels, maxPixels, header);
    if (!failure) return std::nullopt;
    // The line as the log would have it, for record 0, without its subject.
    const std::string line = MessageText(failure->Prepend(int64_t(0)));
    constexpr std::string_view kSubject = "Image record at 0 ";
    return line.substr(line.rfind(kSubject, 0) == 0 ? kSubject.size() : 0);
}

}  // namespace dravik
