#include "kd/imagewrite/scale.h"

#include <cstring>

namespace kd::img {

BgraView ScaleNearest(const BgraView& image, int32_t k, std::vector<uint8_t>& pixels) {
    if (k == 1) return image;
    const int32_t width = image.width * k, height = image.height * k;
    const size_t rowBytes = size_t(width) * 4;
    pixels.resize(rowBytes * size_t(height));
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* from = image.Row(y);
        uint8_t* first = pixels.data() + rowBytes * size_t(y) * size_t(k);
        uint8_t* to = first;
        for (int32_t x = 0; x < image.width; ++x, from += 4)
            for (int32_t i = 0; i < k; ++i, to += 4) std::memcpy(to, from, 4);
        // The other k - 1 rows of the block are copies of the first.
        for (int32_t i = 1; i < k; ++i) std::memcpy(first + rowBytes * size_t(i), first, rowBytes);
    }
    return {width, height, ptrdiff_t(rowBytes), pixels.data()};
}

}  // namespace kd::img
