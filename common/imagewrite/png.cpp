#include "kd/imagewrite/png.h"

#include <spng.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace kd::img {
namespace {

struct CtxFree {
    void operator()(spng_ctx* c) const { spng_ctx_free(c); }
};

void Check(int error) {
    if (error) throw std::runtime_error(std::string("PNG encoder: ") + spng_strerror(error));
}

}  // namespace

void EncodePng(const BgraView& image, std::vector<uint8_t>& out) {
    // The encoder wants R, G, B, A rows back to back.
    const size_t rowBytes = image.RowBytes();
    std::vector<uint8_t> rgba(rowBytes * size_t(image.height));
    for (int32_t y = 0; y < image.height; ++y) {
        const uint8_t* from = image.Row(y);
        uint8_t* to = rgba.data() + rowBytes * size_t(y);
        for (size_t x = 0; x < rowBytes; x += 4) {
            to[x] = from[x + 2];
            to[x + 1] = from[x + 1];
            to[x + 2] = from[x];
            to[x + 3] = from[x + 3];
        }
    }

    std::unique_ptr<spng_ctx, CtxFree> ctx(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!ctx) throw std::bad_alloc();
    Check(spng_set_option(ctx.get(), SPNG_ENCODE_TO_BUFFER, 1));
    // Sprite frames are flat colours on large transparent areas: unfiltered rows compress
    // best and cost nothing to choose. Level 3 (Z_FILTERED) measured on the demo sprite's
    // frames: twice as fast as level 6 for files 15 % larger, still a fifth smaller than Qt's.
    Check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SPNG_FILTER_CHOICE_NONE));
    Check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, 3));
    constexpr int kZFiltered = 1;  // zlib's Z_FILTERED
    Check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, kZFiltered));
    spng_ihdr ihdr{};
    ihdr.width = uint32_t(image.width);
    ihdr.height = uint32_t(image.height);
    ihdr.bit_depth = 8;
    ihdr.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
    Check(spng_set_ihdr(ctx.get(), &ihdr));
    Check(
        spng_encode_image(ctx.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE));
    size_t length = 0;
    int error = 0;
    std::unique_ptr<void, decltype(&std::free)> png(spng_get_png_buffer(ctx.get(), &length, &error),
                                                    &std::free);
    Check(error);
    out.assign(static_cast<const uint8_t*>(png.get()),
               static_cast<const uint8_t*>(png.get()) + length);
}

}  // namespace kd::img
