/*
 * Enlarges a BGRA image by a whole factor k using nearest neighbour, so each source pixel becomes
 * a k×k block. The first overload writes into caller memory at any stride. The second sizes a
 * vector to the tightly packed result and returns a view into it.
 */
#include "kd/imagewrite/scale.h"

#include <cstring>

namespace kd::img {

void ScaleNearest(const BgraView& image, int32_t k, uint8_t* top, ptrdiff_t stride) {
    const size_t rowBytes = image.RowBytes() * size_t(k);
    // An empty image, or k of zero, gives zero bytes per output row, and all copying is skipped.
    if (rowBytes == 0) return;
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* from = image.Row(y);
        // Source row y fills output rows y*k to y*k+k-1; with k of 3, source row 2 starts at
        // output row 6.
        uint8_t* const first = top + ptrdiff_t(y) * k * stride;
        uint8_t* to = first;
        for (int32_t x = 0; x < image.width; ++x, from += 4)
            for (int32_t i = 0; i < k; ++i, to += 4) std::memcpy(to, from, 4);
        // The other k - 1 rows of the block are copies of the first.
        for (int32_t i = 1; i < k; ++i) std::memcpy(first + i * stride, first, rowBytes);
    }
}

BgraView ScaleNearest(const BgraView& image, int32_t k, std::vector<uint8_t>& pixels) {
    // A factor of 1 hands back the input view itself and leaves `pixels` untouched.
    if (k == 1) return image;
    const int32_t width = image.width * k, height = image.height * k;
    const size_t rowBytes = size_t(width) * 4;
    pixels.resize(rowBytes * size_t(height));
    ScaleNearest(image, k, pixels.data(), ptrdiff_t(rowBytes));
    return {width, height, ptrdiff_t(rowBytes), pixels.data()};
}

}  // namespace kd::img
