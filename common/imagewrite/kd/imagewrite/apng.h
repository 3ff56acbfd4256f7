// Animated PNG: 8-bit RGBA frames (colour type 6), straight alpha, looping forever. A decoder
// that knows no animation shows the first frame.
#pragma once

#include <cstdint>
#include <vector>

#include "kd/imagewrite/animation.h"

namespace kd::img {

// The whole file of `animation` into `out` (whose memory is reused). After the first frame only
// the rectangle that changed is stored, and a frame equal to the one before lengthens it instead.
// Throws std::runtime_error for an animation without frames or pixels, or when the encoder fails.
void EncodeApng(const Animation& animation, std::vector<uint8_t>& out);

}  // namespace kd::img
