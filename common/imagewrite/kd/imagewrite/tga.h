// Uncompressed 32-bit TGA: an 18-byte header, then B, G, R, A pixels.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "kd/imagewrite/surface.h"

namespace kd::img {

inline constexpr size_t kTgaHeaderSize = 18;
inline constexpr int32_t kTgaMaxSide = 0xFFFF;  // the header keeps 16 bits of each side

enum class TgaRows { TopDown, BottomUp };

// The header for a `width` × `height` image with 8 alpha bits; sides up to kTgaMaxSide.
std::array<uint8_t, kTgaHeaderSize> TgaHeader(int32_t width, int32_t height, TgaRows rows);

// The whole file for `image` into `out` (whose memory is reused).
void EncodeTga(const BgraView& image, TgaRows rows, std::vector<uint8_t>& out);

// Where the pixels of a file made by StartTga go: row y (0 at the top) at `top + y * stride`.
struct TgaPixels {
    uint8_t* top;
    ptrdiff_t stride;  // negative for TgaRows::BottomUp
};
// Makes `out` (whose memory is reused) the file for a `width` × `height` image: the header,
// then room for the pixels, left as they were, for the caller to write in place.
TgaPixels StartTga(int32_t width, int32_t height, TgaRows rows, std::vector<uint8_t>& out);

}  // namespace kd::img
