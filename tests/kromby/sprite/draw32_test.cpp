/*
 * Checks that each drawing path of DrawFrame32 the machine can run writes exactly the bytes of a
 * per-pixel reference. A patterned frame is drawn onto a padded, patterned background at positions
 * that put it inside the surface, across each edge, larger than the surface, or wholly off it, in
 * both top-down and bottom-up layouts. The expected buffer starts as a copy of the background, and
 * Written's bytes are copied into every frame pixel that survives clipping. Each path draws into a
 * fresh copy, which must then equal that buffer byte for byte.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>
#include <string>

#include "kromby/sprite/was_draw.h"
#include "tests/kromby/sprite/sprite_test_util.h"

using namespace fixture;

namespace {

using was_draw::DrawPath;

// A frame whose blocks of eight are clear, opaque or mixed in turn, shifted row by row, with
// every alpha from 0 to 32 among the mixed ones.
TWasImage Patterned(int32_t width, int32_t height, int32_t keyX, int32_t keyY) {
    // Seeding from the size makes each frame the same on every run and for every path.
    std::mt19937 rng(uint32_t(width * 131 + height));
    TWasImage f{keyX, keyY, width, height, {}};
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const int index = int(rng() % 256);
            switch ((x / 8 + y) % 4) {
                case 0:
                    f.Pixels.push_back(Px(0, index));
                    break;
                case 1:
                    f.Pixels.push_back(Px(kOpaqueAlpha, index));
                    break;
                case 2:
                    f.Pixels.push_back(Px((x + y * width) % 33, index));
                    break;
                default:
                    // In the fourth kind of block each pixel is opaque or clear at random, which
                    // mixes alpha within a block of eight; this case also takes a second random
                    // number.
                    f.Pixels.push_back(Px(int(rng() % 2) * kOpaqueAlpha, index));
                    break;
            }
        }
    return f;
}

// What DrawFrame32 writes for one pixel, worked out channel by channel.
std::array<uint8_t, 4> Written(WasPixel p, const WasPalette& palette) {
    // A clear pixel writes zero to all four bytes, colour included, instead of leaving the
    // background.
    if (p.Alpha == 0) return {0, 0, 0, 0};
    // The entry is read as 5-6-5, and each field is widened to 8 bits by repeating its low bits:
    // b=31 gives 248|7=255, and b=16 gives 128|0=128. For 0xF800 the pixel is {0, 0, 255, alpha}.
    const int e = palette[p.Index], r = e >> 11, g = (e >> 5) & 63, b = e & 31;
    // Bytes come out as blue, green, red, alpha. A non-opaque alpha is scaled by 8, so 16 becomes
    // 128.
    return {uint8_t(b * 8 | (b & 7)), uint8_t(g * 4 | (g & 3)), uint8_t(r * 8 | (r & 7)),
            uint8_t(p.Alpha == kOpaqueAlpha ? 255 : p.Alpha * 8)};
}

struct DrawCase {
    const char* name;
    int32_t frameWidth, frameHeight, surfaceWidth, surfaceHeight, x, y;
    bool bottomUp;  // rows stored last first, as a TGA file holds them
};

class DrawPaths : public testing::TestWithParam<DrawCase> {};

TEST_P(DrawPaths, EveryPathWritesThePixelsOfThePlainFormula) {
    const DrawCase& c = GetParam();
    const TWasImage frame = Patterned(c.frameWidth, c.frameHeight, 2, 1);
    const WasPalette palette = DistinctPalette();
    // Rows padded by three bytes, so that a store past a row's end would show.
    const ptrdiff_t rowBytes = ptrdiff_t(c.surfaceWidth) * 4 + 3;
    std::vector<uint8_t> background(size_t(rowBytes * c.surfaceHeight));
    // The i*7+1 fill gives neighbouring bytes different values, so a stray or misplaced store
    // always changes something.
    for (size_t i = 0; i < background.size(); ++i) background[i] = uint8_t(i * 7 + 1);

    std::vector<uint8_t> expected = background;
    auto at = [&](std::vector<uint8_t>& bytes, int64_t sx, int64_t sy) {
        // A bottom-up surface stores row 0 last, so the row index is flipped.
        const int64_t row = c.bottomUp ? c.surfaceHeight - 1 - sy : sy;
        return bytes.data() + row * rowBytes + sx * 4;
    };
    for (int32_t fy = 0; fy < frame.Height; ++fy)
        for (int32_t fx = 0; fx < frame.Width; ++fx) {
            // The sums are worked in 64 bits so that FarAway's INT32_MAX and INT32_MIN minus the
            // key do not overflow. With key (2, 1), OnePixel at (3, 2) puts its only pixel at (1,
            // 1).
            const int64_t sx = int64_t(c.x) - frame.KeyX + fx, sy = int64_t(c.y) - frame.KeyY + fy;
            if (sx < 0 || sy < 0 || sx >= c.surfaceWidth || sy >= c.surfaceHeight) continue;
            const auto px = Written(frame.Pixels[size_t(fy * frame.Width + fx)], palette);
            std::copy(px.begin(), px.end(), at(expected, sx, sy));
        }

    int tested = 0;
    for (const DrawPath path : {DrawPath::kPlain, DrawPath::kSse2, DrawPath::kAvx2}) {
        // Paths this machine cannot run are skipped; the check after the loop demands that at
        // least one ran.
        if (!was_draw::DrawPathAvailable(path)) continue;
        SCOPED_TRACE("path " + std::to_string(int(path)));
        std::vector<uint8_t> drawn = background;
        // For a bottom-up surface the pointer is the top row, which is last in memory, and the
        // stride is negative.
        const Surface32 surface{c.surfaceWidth, c.surfaceHeight, c.bottomUp ? -rowBytes : rowBytes,
                                at(drawn, 0, 0)};
        was_draw::DrawFrame32(surface, c.x, c.y, frame, palette, path);
        EXPECT_EQ(drawn, expected);
        ++tested;
    }
    EXPECT_GE(tested, 1);
}

// Two clipping examples with key (2, 1). OverTheLeftEdge at x=-3 spans columns -5..39, so five
// columns fall off. LargerThanTheSurface spans columns -11..58 and rows -5..14, so it covers the
// whole 37 × 11 surface.
INSTANTIATE_TEST_SUITE_P(Render, DrawPaths,
                         testing::Values(
                             // Widths around the blocks of eight, whole frames inside the surface.
                             DrawCase{"OnePixel", 1, 1, 4, 3, 3, 2, false},
                             DrawCase{"SevenWide", 7, 3, 9, 4, 2, 1, false},
                             DrawCase{"EightWide", 8, 3, 9, 4, 2, 1, false},
                             DrawCase{"NineWide", 9, 3, 11, 4, 2, 1, false},
                             DrawCase{"OddWideAndTall", 45, 33, 50, 36, 4, 2, false},
                             DrawCase{"BottomUp", 45, 33, 50, 36, 4, 2, true},
                             // Clipped on one side at a time, by amounts that leave odd widths.
                             DrawCase{"OverTheLeftEdge", 45, 9, 50, 12, -3, 2, false},
                             DrawCase{"OverTheRightEdge", 45, 9, 50, 12, 12, 2, false},
                             DrawCase{"OverTheTopEdge", 45, 9, 50, 12, 4, -3, false},
                             DrawCase{"OverTheBottomEdge", 45, 9, 50, 12, 4, 7, true},
                             DrawCase{"LargerThanTheSurface", 70, 20, 37, 11, -9, -4, false},
                             DrawCase{"LargerAndBottomUp", 70, 20, 37, 11, -9, -4, true},
                             // Nothing of the frame on the surface.
                             DrawCase{"EntirelyLeft", 20, 5, 30, 8, -20, 2, false},
                             DrawCase{"EntirelyBelow", 20, 5, 30, 8, 3, 9, false},
                             DrawCase{"FarAway", 20, 5, 30, 8, INT32_MAX, INT32_MIN, false},
                             DrawCase{"EmptySurface", 20, 5, 0, 0, 2, 1, false}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
