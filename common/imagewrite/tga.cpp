/*
 * Writes uncompressed 32-bit TGA files from BGRA pixels. StartTga sizes the output, writes the
 * header, and returns where the image's top row goes and the step to the next row. Callers such as
 * EncodeTga can then fill pixels in place in either row order.
 */
#include "kd/imagewrite/tga.h"

#include <cstring>

#include "kd/le.h"

namespace kd::img {

std::array<uint8_t, kTgaHeaderSize> TgaHeader(int32_t width, int32_t height, TgaRows rows) {
    std::array<uint8_t, kTgaHeaderSize> h{};
    h[2] = 2;  // uncompressed true colour
    StoreU16(&h[12], uint16_t(width));
    StoreU16(&h[14], uint16_t(height));
    // Bits per pixel: four bytes, B, G, R, A.
    h[16] = 32;
    h[17] = rows == TgaRows::TopDown ? 0x28 : 0x08;  // 8 alpha bits; bit 5: top row first
    return h;
}

TgaPixels StartTga(int32_t width, int32_t height, TgaRows rows, std::vector<uint8_t>& out) {
    const size_t rowBytes = size_t(width) * 4;
    out.resize(kTgaHeaderSize + rowBytes * size_t(height));
    const auto header = TgaHeader(width, height, rows);
    std::memcpy(out.data(), header.data(), header.size());
    uint8_t* const first = out.data() + kTgaHeaderSize;
    if (rows == TgaRows::TopDown || height == 0) return {first, ptrdiff_t(rowBytes)};
    // Bottom-up files store the top row last, so `top` points at the final row and the stride is
    // negative. With width 2 and height 3, rows are 8 bytes and `top` sits 16 bytes past the
    // header. The height-0 case returns earlier, so height - 1 cannot wrap.
    return {first + rowBytes * size_t(height - 1), -ptrdiff_t(rowBytes)};
}

void EncodeTga(const BgraView& image, TgaRows rows, std::vector<uint8_t>& out) {
    const TgaPixels to = StartTga(image.width, image.height, rows, out);
    if (image.RowBytes() == 0) return;  // no pixels (and maybe no pointer) to copy
    for (int32_t y = 0; y < image.height; ++y)
        std::memcpy(to.top + y * to.stride, image.Row(y), image.RowBytes());
}

}  // namespace kd::img
