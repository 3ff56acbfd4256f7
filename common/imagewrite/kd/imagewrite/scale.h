// Enlarging a picture by a whole factor, each pixel becoming a k × k block.
#pragma once

#include <cstdint>
#include <vector>

#include "kd/imagewrite/surface.h"

namespace kd::img {

// `image` enlarged `k` times into `pixels` (whose memory is reused); the view of the result.
// With k = 1 the image itself is returned and `pixels` is left alone.
BgraView ScaleNearest(const BgraView& image, int32_t k, std::vector<uint8_t>& pixels);
// The same into rows the caller owns: row y of the result at `top + y * stride`.
void ScaleNearest(const BgraView& image, int32_t k, uint8_t* top, ptrdiff_t stride);

}  // namespace kd::img
