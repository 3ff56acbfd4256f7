// Animations: frames of one size shown one after the other, looping forever.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kd/imagewrite/surface.h"

namespace kd::img {

struct Animation {
    int32_t width = 0, height = 0;
    int32_t count = 0;      // frames
    int32_t delayMs = 100;  // how long each frame shows
    // Frame `index` (0 <= index < count), `width` × `height`. The view stays valid until the
    // next call; an encoder may ask for a frame more than once, so frames are drawn on demand
    // rather than all held in memory.
    std::function<BgraView(int32_t index)> frame;

    // What turns an animation into the bytes of a file (into `out`, whose memory is reused).
    using Encoder = void (*)(const Animation& animation, std::vector<uint8_t>& out);
};

}  // namespace kd::img
