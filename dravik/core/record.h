// One image record of v3d.dat turned into pixels: the palette rule and the row codes. Pure:
// bytes and a palette in, a header and pixels (B, G, R, A, top row first) or a failure out;
// no file, no log, no state beyond the scratch memory the caller passes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "dravik/core/messages.h"
#include "dravik/core/palette.h"

namespace dravik {

// A block that only grows. Growing releases the old block first and allocates exactly the
// size asked for, without copying: the contents are the next user's to fill.
class GrowBuffer {
  public:
    explicit GrowBuffer(size_t initial);
    // False when the memory cannot be had; the buffer is then empty.
    bool Grow(size_t need);
    uint8_t* Data() { return block_.get(); }
    size_t Size() const { return size_; }

  private:
    std::unique_ptr<uint8_t[]> block_;
    size_t size_ = 0;
};

// Largest image accepted, in pixels. A record of at most 65,535 bytes can still declare any
// size (transparent rows cost one byte each), so this bounds what a damaged cache can make
// us allocate and write: 2^26 pixels are 256 MiB, far above any cached sprite.
constexpr int64_t kDefaultMaxPixels = int64_t(1) << 26;

struct ImageHeader {
    int32_t KeyX = 0, KeyY = 0, Width = 0, Height = 0;
};

// The memory one decoder reuses from image to image. Sizes at start hold an image of 16,384
// pixels and 511 rows.
struct DecodeScratch {
    GrowBuffer RowTable{2048};
    GrowBuffer PixelBuffer{65536};
};

// Decodes an image record body into `scratch.PixelBuffer` (Width x Height x 4 bytes), using
// `palette` unless the image carries its own. Reads nothing outside `body` and writes nothing
// outside the pixels; a record that would need either is refused. A failure's arguments leave
// room for the record's position in front (Failure::Prepend), which only the caller knows.
std::optional<Failure> DecodeRecord(std::span<const uint8_t> body, const EntryPalette& palette,
                                    DecodeScratch& scratch, int64_t maxPixels, ImageHeader& header);

// Whether a record body (its header readable) carries a palette of its own rather than
// taking its entry's: the palette rule of DecodeRecord.
bool RecordHasOwnPalette(std::span<const uint8_t> body);

// The same with the two buffers given apart.
std::optional<Failure> DecodeRecord(std::span<const uint8_t> body, const EntryPalette& palette,
                                    GrowBuffer& rowTable, GrowBuffer& pixels, int64_t maxPixels,
                                    ImageHeader& header);

}  // namespace dravik
