// Writes seed inputs for the kromby fuzz targets from the test builders.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "builders/was_builder.h"
#include "kd/file_io.h"
#include "kd/le.h"
#include "kromby/scheme/pal_library.h"

namespace fs = std::filesystem;
using fixture::Bytes;
using fixture::Frame;
using fixture::Sprite;

// A wrong argument count returns 2 without writing anything. All three target folders are created
// here, which is why put only writes.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const fs::path root = argv[1];
    fs::create_directories(root / "kromby_was");
    fs::create_directories(root / "kromby_scheme");
    fs::create_directories(root / "kromby_rows");
    auto put = [&](const char* target, const std::string& name, const Bytes& b) {
        kd::WriteWholeFile(root / target / name, b);
    };

    // Every code class, partial and transparent-with-index pixels, two directions.
    std::vector<WasPixel> px;
    for (int i = 0; i < 12 * 6; ++i) {
        // The value of a changes across the row: 0 for x < 2, 32 for x 2 to 5, 8+y for x 6 and 7,
        // 0 at x=8 and 32 after. The index is 5 at x=8, 9 for x < 4, else x+y. So x=7, y=3 gives
        // a=11 and index 10.
        const int x = i % 12, y = i / 12;
        const uint8_t a = x < 2 ? 0 : x < 6 ? 32 : x < 8 ? uint8_t(8 + y) : x == 8 ? 0 : 32;
        px.push_back(WasPixel{a, uint8_t(x == 8 ? 5 : x < 4 ? 9 : x + y)});
    }
    Sprite s;
    s.Header.Directions = 2;
    s.Header.FramesPerDirection = 2;
    s.Header.Width = 16;
    s.Header.Height = 10;
    s.Header.KeyX = 6;
    s.Header.KeyY = 5;
    for (int i = 0; i < 256; ++i) s.Palette[size_t(i)] = uint16_t(i * 331);
    // Four slots for two directions of two frames each. The second is empty, and the leading
    // arguments vary between frames, one of them negative.
    s.Frames = {Frame::Encode(3, 2, 12, 6, px), std::nullopt, Frame::Encode(0, 0, 12, 6, px),
                Frame::Encode(-4, 9, 12, 6, px)};
    put("kromby_was", "two-directions", s.Build());

    // A copy of s cut to one frame, with extra header bytes and bytes after the last frame.
    Sprite single = s;
    single.Header.Directions = single.Header.FramesPerDirection = 1;
    single.Extra = {1, 2, 3, 4};
    single.Frames = {Frame::Encode(1, 1, 12, 6, px)};
    single.Trailing = {0xAA, 0xBB};
    put("kromby_was", "single-frame-extra-header", single.Build());
    put("kromby_was", "smallest", Sprite{}.Build());

    // Frame blocks wide enough for the vector row decoders: runs of every kind, rows that end
    // early or empty, and data that ends in the last row.
    auto block = [](const Frame& f, size_t trailing) {
        // Builds a one-frame sprite and returns the bytes from a computed start to the end. The
        // start is 16 plus the 32-bit little-endian value read just past the header and palette.
        // `trailing` appends that many zero bytes after the frame.
        Sprite one;
        one.Frames = {f};
        one.Trailing.assign(trailing, 0);
        const Bytes file = one.Build();
        const size_t at = 16 + kd::LoadU32(&file[kWasHeaderBytes + kWasPaletteBytes]);
        return Bytes(file.begin() + ptrdiff_t(at), file.end());
    };
    std::vector<WasPixel> wide;
    for (int i = 0; i < 40 * 7; ++i) {
        const int x = i % 40, y = i / 40;
        // The kind changes every 5 columns and shifts by one per row. For example, x=12, y=1 gives
        // (2+1)%6 = 3, the pixel {4, 9}.
        const int kind = (x / 5 + y) % 6;
        wide.push_back(kind == 0   ? WasPixel{}
                       : kind == 1 ? WasPixel{32, uint8_t(x * 7 + y)}
                       : kind == 2 ? WasPixel{32, uint8_t(y)}
                       : kind == 3 ? WasPixel{uint8_t(3 + y), 9}
                       : kind == 4 ? WasPixel{0, uint8_t(x)}
                                   : WasPixel{uint8_t(x % 32), uint8_t(x)});
    }
    for (int y = 0; y < 7; ++y)
        if (y % 3 == 1)
            std::fill(wide.begin() + 40 * y + 10 * y % 40, wide.begin() + 40 * (y + 1), WasPixel{});
    put("kromby_rows", "wide-runs", block(Frame::Encode(0, 0, 40, 7, wide), 0));
    put("kromby_rows", "wide-runs-room-after", block(Frame::Encode(2, 3, 40, 7, wide), 90));
    // Rows given as raw bytes rather than encoded pixels, in a frame 64 wide, with 10 zero bytes
    // after.
    put("kromby_rows", "rows-end-early",
        block(fixture::RawFrame(64, {{0x00},
                                     {0x45, 1, 2, 3, 4, 5, 0x00},
                                     {0xBF, 3, 0x21, 4},
                                     {0xC0, 0x40, 0x80, 7, 0xA0, 8, 0xE0}}),
              10));

    put("kromby_scheme", "default-scheme",
        Bytes{'w', 's', 'l', 'n', 1, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 1,
              0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,   0, 0, 1, 0, 0,
              0,   0,   0,   0,   0, 0, 0, 0, 0, 0, 0, 0, 0,   1, 0, 0});
    // Two ranges covering 0 to 255. The first holds an identity matrix and one other, the second
    // holds none.
    put("kromby_scheme", "library",
        SerializePalLibrary({PalLib{0, 63, {kIdentityMatrix, DyeMatrix{1, 2, 3, 4, 5, 6, 7, 8, 9}}},
                             PalLib{64, 255, {}}}));
    return 0;
}
