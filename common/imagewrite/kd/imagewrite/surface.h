// The pixel surface every image writer takes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kd::img {

// A read-only view of 8-bit B, G, R, A pixels (straight alpha), row 0 at the top.
struct BgraView {
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t stride = 0;  // bytes from one row to the next
    const uint8_t* pixels = nullptr;

    const uint8_t* Row(int32_t y) const { return pixels + y * stride; }
    size_t RowBytes() const { return size_t(width) * 4; }
    bool Contiguous() const { return stride == ptrdiff_t(RowBytes()); }
};

}  // namespace kd::img
