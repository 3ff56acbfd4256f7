// A sprite's thumbnail: the first frame of direction 0 on its export canvas, scaled so that its
// longer side is a given size. No Qt and no display: file managers run it for every sprite.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

#include "kd/imagewrite/surface.h"

namespace kthumb {

// The largest thumbnail side offered (freedesktop's largest size is 1024).
inline constexpr int32_t kMaxSize = 4096;

// A sprite that loads but has no picture to show.
struct NoPicture : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `image` scaled to `width` × `height` into `pixels` (whose memory is reused); the view of the
// result. Enlarging repeats pixels (nearest neighbour), which keeps pixel art crisp; reducing
// averages each output pixel's whole block of source pixels, weighted by alpha, so that thin
// lines and single pixels fade instead of vanishing or flickering between sizes.
kd::img::BgraView ScaleTo(const kd::img::BgraView& image, int32_t width, int32_t height,
                          std::vector<uint8_t>& pixels);

// The thumbnail of the sprite file held in `bytes` as a PNG file, its longer side `size`
// (1 to kMaxSize) and its shorter side in proportion (at least 1). Throws KrombyError for a file
// that is not a sprite and NoPicture for one with nothing to show.
std::vector<uint8_t> SpriteThumbnailPng(std::span<const uint8_t> bytes, int32_t size);

}  // namespace kthumb
