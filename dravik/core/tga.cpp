#include "dravik/core/tga.h"

#include <cstring>

#include "kd/le.h"

namespace dravik {

void BuildTgaHeader(uint8_t* out, int32_t width, int32_t height) {
    std::memset(out, 0, kTgaHeaderSize);
    out[2] = 2;  // uncompressed true colour
    kd::StoreU16(out + 12, uint16_t(width));
    kd::StoreU16(out + 14, uint16_t(height));
    out[16] = 32;
    out[17] = 0x28;  // 8 alpha bits, rows from the top down
}

}  // namespace dravik
