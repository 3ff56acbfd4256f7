// PNG: 8-bit RGBA (colour type 6), straight alpha.
#pragma once

#include <cstdint>
#include <vector>

#include "kd/imagewrite/surface.h"

namespace kd::img {

// The whole file for `image` into `out` (whose memory is reused). Throws std::runtime_error
// when the encoder fails.
void EncodePng(const BgraView& image, std::vector<uint8_t>& out);

}  // namespace kd::img
