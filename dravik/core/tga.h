// The TGA container of the extractor's images: an 18-byte header, then the pixels as they are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dravik {

constexpr size_t kTgaHeaderSize = 18;

// The 18-byte header of a top-down 32-bit TGA with 8 alpha bits; each side keeps its low 16
// bits.
void BuildTgaHeader(uint8_t* out, int32_t width, int32_t height);

}  // namespace dravik
