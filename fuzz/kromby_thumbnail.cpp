// Any bytes as a sprite for the thumbnailer, the last byte choosing the size: either a refusal
// or a PNG whose longer side is exactly that size.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "kromby/messages/kromby_error.h"
#include "kromby/thumbnailer/thumbnail.h"

namespace {

uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int32_t side = 1 + data[size - 1] % 200;
    std::vector<uint8_t> png;
    try {
        png = kthumb::SpriteThumbnailPng({data, size - 1}, side);
    } catch (const KrombyError&) {
        return 0;
    } catch (const kthumb::NoPicture&) {
        return 0;
    }
    // The IHDR chunk follows the 8-byte signature and its own length and type.
    if (png.size() < 24) __builtin_trap();
    const uint32_t w = Be32(&png[16]), h = Be32(&png[20]);
    if (std::max(w, h) != uint32_t(side) || std::min(w, h) < 1) __builtin_trap();
    return 0;
}
