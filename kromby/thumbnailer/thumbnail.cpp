#include "kromby/thumbnailer/thumbnail.h"

#include <algorithm>
#include <string>

#include "kd/imagewrite/png.h"
#include "kromby/sprite/was_file.h"

namespace kthumb {

namespace {

constexpr uint32_t kMaxPixels = 1u << 24;

// Source pixels [from(i), from(i + 1)) make output pixel i of `out` pixels across `in`.
int32_t From(int64_t i, int32_t in, int32_t out) {
    return int32_t(i * in / out);
}

}  // namespace

kd::img::BgraView ScaleTo(const kd::img::BgraView& image, int32_t width, int32_t height,
                          std::vector<uint8_t>& pixels) {
    const ptrdiff_t stride = ptrdiff_t(width) * 4;
    pixels.resize(size_t(stride) * size_t(height));
    for (int32_t y = 0; y < height; ++y) {
        int32_t y0 = From(y, image.height, height), y1 = From(y + 1, image.height, height);
        y1 = std::max(y1, y0 + 1);  // enlarging: one source row serves several
        uint8_t* out = pixels.data() + y * stride;
        for (int32_t x = 0; x < width; ++x, out += 4) {
            int32_t x0 = From(x, image.width, width), x1 = From(x + 1, image.width, width);
            x1 = std::max(x1, x0 + 1);
            // Colours are averaged weighted by their alpha, so transparent pixels (whose colour
            // is meaningless) do not darken the edges.
            uint64_t b = 0, g = 0, r = 0, a = 0;
            for (int32_t sy = y0; sy < y1; ++sy) {
                const uint8_t* p = image.Row(sy) + ptrdiff_t(x0) * 4;
                for (int32_t sx = x0; sx < x1; ++sx, p += 4) {
                    b += uint64_t(p[0]) * p[3];
                    g += uint64_t(p[1]) * p[3];
                    r += uint64_t(p[2]) * p[3];
                    a += p[3];
                }
            }
            const uint64_t n = uint64_t(y1 - y0) * uint64_t(x1 - x0);
            if (a == 0) {
                std::fill(out, out + 4, uint8_t(0));
                continue;
            }
            out[0] = uint8_t((b + a / 2) / a);
            out[1] = uint8_t((g + a / 2) / a);
            out[2] = uint8_t((r + a / 2) / a);
            out[3] = uint8_t((a + n / 2) / n);
        }
    }
    return {width, height, stride, pixels.data()};
}

std::vector<uint8_t> SpriteThumbnailPng(std::span<const uint8_t> bytes, int32_t size) {
    // A thumbnailer meets every file in a folder, so what it decodes is bounded more tightly
    // than what the viewer opens: 2^24 pixels (32 MiB decoded) hold eight directions of
    // sixteen 360 x 360 frames.
    TWasFile was;
    was.LoadFromMemory(bytes, "", WasLimits{.MaxFrames = 1u << 16, .MaxTotalPixels = kMaxPixels});
    if (was.Frames().empty()) throw NoPicture("the sprite has no frames");
    const ExportCanvas canvas = was.ExportCanvasOf();
    if (canvas.Width <= 0 || canvas.Height <= 0)
        throw NoPicture("the sprite's canvas is empty (" + std::to_string(canvas.Width) + " x " +
                        std::to_string(canvas.Height) + ")");
    // The header alone states the canvas: refuse an area no thumbnail needs before allocating it.
    if (int64_t(canvas.Width) * canvas.Height > int64_t(kMaxPixels))
        throw NoPicture("the sprite's canvas is too large (" + std::to_string(canvas.Width) +
                        " x " + std::to_string(canvas.Height) + ")");

    const ptrdiff_t stride = ptrdiff_t(canvas.Width) * 4;
    std::vector<uint8_t> drawn(size_t(stride) * size_t(canvas.Height));
    was.RenderExportFrame(canvas, 0, {canvas.Width, canvas.Height, stride, drawn.data()});

    const int32_t longer = std::max(canvas.Width, canvas.Height);
    auto side = [&](int32_t s) {
        return std::max<int32_t>(1, int32_t((int64_t(s) * size + longer / 2) / longer));
    };
    const int32_t width = canvas.Width == longer ? size : side(canvas.Width);
    const int32_t height = canvas.Width == longer ? side(canvas.Height) : size;

    std::vector<uint8_t> scaled, png;
    kd::img::EncodePng(
        ScaleTo({canvas.Width, canvas.Height, stride, drawn.data()}, width, height, scaled), png);
    return png;
}

}  // namespace kthumb
