// Writing frames into 32-bit surfaces inside the sprite library: the clip, and the row writers
// for each instruction set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kromby/sprite/was_types.h"

namespace was_draw {

// The row writers: all give the same bytes; kBest is the fastest this processor has.
enum class DrawPath { kBest, kPlain, kSse2, kAvx2 };
bool DrawPathAvailable(DrawPath path);

// The part of a frame that lands on a surface: frame columns [sx, ex) and rows [sy, ey) go to
// surface position (dx, dy) onwards. 64-bit, so no hot spot or size can overflow.
struct Clip {
    int64_t dx, dy, sx, sy, ex, ey;
    bool Empty() const { return sx >= ex || sy >= ey; }
};
Clip ClipFrame(int32_t surfaceWidth, int32_t surfaceHeight, int32_t x, int32_t y,
               const TWasImage& frame);

// Writes `frame` with its alpha into the surface with its hot spot at (x, y), replacing every
// pixel of its clip (see TWasFile::DrawFrame32). An unavailable path falls back to the plain one.
void DrawFrame32(const Surface32& surface, int32_t x, int32_t y, const TWasImage& frame,
                 const WasPalette& palette, DrawPath path = DrawPath::kBest);

// `count` pixels from `src` as B, G, R, A at `dst`: alpha 0 gives four zero bytes, alpha 32 the
// colour with alpha 255, any other alpha a the colour with alpha (a * 8) mod 256. `colours[i]`
// is palette entry i widened, blue in the low byte, its top byte zero.
void WriteRow32Sse2(uint8_t* dst, const WasPixel* src, size_t count, const uint32_t* colours);
void WriteRow32Avx2(uint8_t* dst, const WasPixel* src, size_t count, const uint32_t* colours);

}  // namespace was_draw
