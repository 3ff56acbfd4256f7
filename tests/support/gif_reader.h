// Reading animated GIFs back in tests: giflib's decoder, then the frames played as a viewer
// plays them (disposal, transparency).
#pragma once

#include <gif_lib.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fixture::gif {

// Decodes a GIF held in memory with giflib and replays its images onto one canvas the size of the
// logical screen. ReadMemory feeds giflib from a (vector, offset) pair that Decode owns; DGifSlurp
// then reads every image at once. For each image Decode reads the loop count, the graphics control
// block and the colour map, draws the pixels, saves a full canvas copy as a Shown frame and then
// applies the disposal. Rgba compares by value and prints as (r,g,b,a), so test failures show the
// pixel.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba&) const = default;
};

// Channels are cast to int so that uint8_t values print as numbers, not characters.
inline std::ostream& operator<<(std::ostream& os, const Rgba& p) {
    return os << '(' << int(p.r) << ',' << int(p.g) << ',' << int(p.b) << ',' << int(p.a) << ')';
}

struct Shown {
    std::vector<Rgba> pixels;
    int delay;  // centiseconds
};

struct Decoded {
    std::string signature;
    int width = 0, height = 0;
    int loopCount = -1;  // from the application extension; -1 without one
    int globalColours = 0;
    bool localColourMaps = false;
    bool backgroundIsTransparent = true;  // the screen's background index is every frame's
                                          // transparent one
    std::vector<Shown> frames;
};

// giflib's read callback: copies at most the bytes left and advances the offset, so a 10-byte file
// read at offset 8 with length 4 gives 2 bytes.
inline int ReadMemory(GifFileType* gif, GifByteType* to, int length) {
    auto* at = static_cast<std::pair<const std::vector<uint8_t>*, size_t>*>(gif->UserData);
    const size_t n = std::min(size_t(length), at->first->size() - at->second);
    std::memcpy(to, at->first->data() + at->second, n);
    at->second += n;
    return int(n);
}

// Plays the file as a viewer does: each image is drawn over the canvas, skipping its
// transparent index; once shown, its disposal clears its rectangle (background), restores
// what was there before it (previous) or leaves it (none, unspecified).
inline Decoded Decode(const std::vector<uint8_t>& file) {
    Decoded d;
    // Declared before `gif` so it outlives the decoder, which reads through it until
    // DGifCloseFile.
    std::pair<const std::vector<uint8_t>*, size_t> at{&file, 0};
    int error = 0;
    std::unique_ptr<GifFileType, void (*)(GifFileType*)> gif(
        DGifOpen(&at, ReadMemory, &error), [](GifFileType* g) { DGifCloseFile(g, nullptr); });
    if (!gif) throw std::runtime_error(std::string("DGifOpen: ") + GifErrorString(error));
    if (DGifSlurp(gif.get()) != GIF_OK)
        throw std::runtime_error(std::string("DGifSlurp: ") + GifErrorString(gif->Error));
    // The first six bytes, such as "GIF89a".
    d.signature.assign(file.begin(), file.begin() + 6);
    d.width = gif->SWidth, d.height = gif->SHeight;
    d.globalColours = gif->SColorMap ? gif->SColorMap->ColorCount : 0;
    // Starts all zero, that is transparent black, as is every cleared pixel.
    std::vector<Rgba> canvas(size_t(d.width) * size_t(d.height));
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // giflib keeps an application extension and its data sub-block as two adjacent blocks; the
        // count is little-endian, so bytes 5, 0 give 5, and a later image's block overrides an
        // earlier one.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& app = image.ExtensionBlocks[e];
            const ExtensionBlock& sub = image.ExtensionBlocks[e + 1];
            if (app.Function == APPLICATION_EXT_FUNC_CODE && app.ByteCount == 11 &&
                std::memcmp(app.Bytes, "NETSCAPE2.0", 11) == 0 && sub.ByteCount == 3 &&
                sub.Bytes[0] == 1)
                d.loopCount = sub.Bytes[1] | sub.Bytes[2] << 8;
        }
        GraphicsControlBlock gcb{};
        // Every image must carry a graphics control block, or decoding throws.
        if (DGifSavedExtensionToGCB(gif.get(), i, &gcb) != GIF_OK)
            throw std::runtime_error("no graphics control block");
        // ANDed over all images, so one frame with another transparent index makes it false.
        d.backgroundIsTransparent &= gif->SBackGroundColor == gcb.TransparentColor;
        const GifImageDesc& desc = image.ImageDesc;
        d.localColourMaps |= desc.ColorMap != nullptr;
        // A local colour map takes precedence over the global one.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // Kept for DISPOSE_PREVIOUS, which rolls the canvas back to this state.
        const std::vector<Rgba> before = canvas;
        for (int y = 0; y < desc.Height; ++y)
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                // Transparent pixels leave the canvas as it is, so earlier frames show through.
                if (index == gcb.TransparentColor) continue;
                const GifColorType c = map->Colors[index];
                canvas[size_t(desc.Top + y) * size_t(d.width) + size_t(desc.Left + x)] = {
                    c.Red, c.Green, c.Blue, 255};
            }
        // The snapshot is taken before disposal, which only affects what the next image is drawn
        // over.
        d.frames.push_back({canvas, gcb.DelayTime});
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            // Background disposal clears the rectangle to transparent, not to the background
            // colour.
            for (int y = 0; y < desc.Height; ++y)
                for (int x = 0; x < desc.Width; ++x)
                    canvas[size_t(desc.Top + y) * size_t(d.width) + size_t(desc.Left + x)] = {};
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            canvas = before;
        }
    }
    return d;
}

}  // namespace fixture::gif
