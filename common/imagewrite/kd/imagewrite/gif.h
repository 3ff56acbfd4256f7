// Animated GIF (GIF89a): one palette with one transparent entry, looping forever.
#pragma once

#include <cstdint>
#include <vector>

#include "kd/imagewrite/animation.h"

namespace kd::img {

inline constexpr int32_t kGifMaxSide = 0xFFFF;  // the screen and image sizes are 16 bits

// The whole animated GIF of `animation` into `out` (whose memory is reused). A pixel with alpha
// of 128 or more shows its colour, any other is transparent; every frame replaces the one
// before entirely, and consecutive frames that come out alike are shown as one. Up to 255
// distinct colours are kept exactly; more are reduced to 255 chosen for them, each pixel taking
// the nearest. Frame i starts at i × delayMs rounded to the centisecond GIF counts in, and
// shows for at least one. Each frame is drawn twice (colours first, then the image).
// Throws std::runtime_error, before drawing any frame, when a side is above kGifMaxSide, the
// picture is empty (no frame, or a side of 0) or the delay is negative; and when the encoder
// fails or a frame's size is not the animation's.
void EncodeGif(const Animation& animation, std::vector<uint8_t>& out);

}  // namespace kd::img
