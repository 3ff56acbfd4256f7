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

}  // namespace kd::img
