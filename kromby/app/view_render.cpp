/*
 * Draws the main window's view into a 24-bit blue-first surface. RenderView lays down a
 * checkerboard, outlines a 256 x 256 preview box, and, when a sprite is loaded, draws frame 0 in
 * that box with a green cross and the current frame of each direction over a red X in its slot.
 * ZoomView then turns any part of the surface into 32-bit words for display. Every pixel written
 * by a line goes through Put, which skips points off the surface.
 */
#include "kromby/app/view_render.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Copies the top three bits into the low bits so 31 becomes 255 and 0 stays 0; 24 gives 192 | 6 =
// 198.
uint8_t Widen5(int v) {
    return uint8_t(v << 3 | v >> 2);
}

// Takes red, green, blue but stores them blue first, as the surface holds them.
Bgr From5(int r, int g, int b) {
    return Bgr{Widen5(b), Widen5(g), Widen5(r)};
}

void Put(const Surface24& s, int32_t x, int32_t y, Bgr c) {
    if (x < 0 || y < 0 || x >= s.Width || y >= s.Height) return;
    uint8_t* p = s.Row(y) + 3 * x;
    p[0] = c.b, p[1] = c.g, p[2] = c.r;
}

constexpr Bgr kBlue{255, 0, 0}, kGreen{0, 255, 0}, kRed{0, 0, 255};

}  // namespace

Bgr CheckerColour(bool dark, bool second) {
    if (!dark) return second ? From5(30, 30, 30) : From5(24, 24, 30);
    return second ? From5(4, 6, 8) : From5(2, 2, 8);
}

// steps is the longer axis, so (0, 0) to (255, 0) draws x 0 to 254, and equal end points draw
// nothing.
void DrawLine(const Surface24& s, int32_t x0, int32_t y0, int32_t x1, int32_t y1, Bgr c) {
    // Bresenham over the longer axis, stopping one step short of the end point.
    const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int32_t steps = std::max(dx, dy);
    int32_t x = x0, y = y0;
    int32_t err = (dx > dy ? dx : -dy) / 2;
    for (int32_t i = 0; i < steps; ++i) {
        Put(s, x, y, c);
        const int32_t e = err;
        if (e > -dx) err -= dy, x += sx;
        if (e < dy) err += dx, y += sy;
    }
}

void RenderView(const Surface24& s, const TWasFile& sprite, bool dark, int32_t frame,
                const WasPalette* palette) {
    // A 32 x 32 tile of four 16 x 16 squares, the first colour at top left and bottom right:
    // every row is one of two patterns, built once and copied.
    const Bgr a = CheckerColour(dark, false), b = CheckerColour(dark, true);
    std::vector<uint8_t> upper(size_t(s.Width) * 3), lower(upper.size());
    for (int32_t x = 0; x < s.Width; ++x) {
        const bool second = (x & 16) != 0;
        const Bgr& u = second ? b : a;
        const Bgr& l = second ? a : b;
        uint8_t* pu = upper.data() + 3 * x;
        uint8_t* pl = lower.data() + 3 * x;
        pu[0] = u.b, pu[1] = u.g, pu[2] = u.r;
        pl[0] = l.b, pl[1] = l.g, pl[2] = l.r;
    }
    for (int32_t y = 0; y < s.Height; ++y)
        std::memcpy(s.Row(y), ((y & 16) != 0 ? lower : upper).data(), upper.size());
    // Each side starts at the corner the previous one stopped short of, so the four together close
    // the 256 x 256 outline.
    DrawLine(s, 0, 0, 255, 0, kBlue);
    DrawLine(s, 255, 0, 255, 255, kBlue);
    DrawLine(s, 255, 255, 0, 255, kBlue);
    DrawLine(s, 0, 255, 0, 0, kBlue);

    if (!sprite.Loaded()) return;
    const int32_t frames = sprite.FrameCount();
    // Frame 0's width and height are halved around the box centre 128 and the key is added: width
    // 100, key 40 gives 118.
    const int32_t hx = 128 - sprite.FrameWidth(0) / 2 + sprite.FrameKeyX(0);
    const int32_t hy = 128 - sprite.FrameHeight(0) / 2 + sprite.FrameKeyY(0);
    const WasPalette& colours = palette ? *palette : sprite.WorkingPalette();
    sprite.DrawFrame(s, hx, hy, 0, colours);
    DrawLine(s, hx - 5, hy, hx + 5, hy, kGreen);
    DrawLine(s, hx, hy - 5, hx, hy + 5, kGreen);

    const int32_t current = std::max(frame, 0);
    // No more than eight slots exist; further directions are not drawn.
    const int32_t shown = std::min(sprite.DirectionCount(), int32_t(DirectionSlots.size()));
    for (int32_t d = 0; d < shown; ++d) {
        const auto [x, y] = DirectionSlots[size_t(d)];
        DrawLine(s, x - 32, y - 16, x + 32, y + 16, kRed);
        DrawLine(s, x + 32, y - 16, x - 32, y + 16, kRed);
        // Frames are stored direction by direction: with 10 frames each, direction 2 frame 3 is
        // index 23. The X is drawn first so the frame covers it.
        sprite.DrawFrame(s, x, y, d * frames + current, colours);
    }
}

void ZoomView(const Surface24& s, int32_t fromX, int32_t fromY, int32_t width, int32_t height,
              int32_t factor, uint32_t* target, int64_t targetStride) {
    // Each source row is widened once; its other target rows are copies of the first.
    const size_t rowBytes = size_t(width) * size_t(factor) * 4;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src = s.Row(fromY + y) + 3 * int64_t(fromX);
        // Source row y fills target rows y * factor onwards: with factor 3, row 2 fills rows 6, 7
        // and 8.
        uint32_t* first = target + int64_t(y) * factor * targetStride;
        uint32_t* d = first;
        for (int32_t x = 0; x < width; ++x, src += 3) {
            const uint32_t c =
                0xFF000000u | uint32_t(src[2]) << 16 | uint32_t(src[1]) << 8 | src[0];
            for (int32_t k = 0; k < factor; ++k) *d++ = c;
        }
        for (int32_t k = 1; k < factor; ++k) std::memcpy(first + k * targetStride, first, rowBytes);
    }
}
