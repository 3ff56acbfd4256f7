#include "kd/imagewrite/tga.h"

#include <cstring>

#include "kd/le.h"

namespace kd::img {

std::array<uint8_t, kTgaHeaderSize> TgaHeader(int32_t width, int32_t height, TgaRows rows) {
    std::array<uint8_t, kTgaHeaderSize> h{};
    h[2] = 2;  // uncompressed true colour
    StoreU16(&h[12], uint16_t(width));
    StoreU16(&h[14], uint16_t(height));
    h[16] = 32;
    h[17] = rows == TgaRows::TopDown ? 0x28 : 0x08;  // 8 alpha bits; bit 5: top row first
    return h;
}

void EncodeTga(const BgraView& image, TgaRows rows, std::vector<uint8_t>& out) {
    const size_t rowBytes = image.RowBytes();
    out.resize(kTgaHeaderSize + rowBytes * size_t(image.height));
    const auto header = TgaHeader(image.width, image.height, rows);
    std::memcpy(out.data(), header.data(), header.size());
    uint8_t* at = out.data() + kTgaHeaderSize;
    if (rowBytes == 0) return;  // no pixels (and maybe no pointer) to copy
    for (int32_t i = 0; i < image.height; ++i, at += rowBytes) {
        const int32_t y = rows == TgaRows::TopDown ? i : image.height - 1 - i;
        std::memcpy(at, image.Row(y), rowBytes);
    }
}

}  // namespace kd::img
