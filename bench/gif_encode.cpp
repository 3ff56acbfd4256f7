// An animated GIF of thousands of colours (the palette chosen for them) beside PNG frames of the
// same pixels, in memory, with the bytes each produces; then the palette choice alone beside
// giflib's own quantiser, with the colour error each leaves. The demo sprite's GIFs are in
// bench_png, beside its other formats.
#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "kd/imagewrite/gif.h"
#include "kd/imagewrite/png.h"
#include "kd/imagewrite/quantise.h"

namespace {

using kd::img::Rgb;

// 16 frames of 120 × 120: a gradient sliding under a disc, transparent outside it; about
// 9,000 colours in each frame, 12,000 in all.
struct Gradient {
    // Frames are 120 x 120 pixels, and there are 16 of them.
    static constexpr int32_t kSide = 120, kFrames = 16;
    std::vector<std::vector<uint8_t>> bgra;

    Gradient() {
        for (int32_t f = 0; f < kFrames; ++f) {
            std::vector<uint8_t> px(size_t(kSide) * kSide * 4);
            for (int32_t y = 0; y < kSide; ++y)
                for (int32_t x = 0; x < kSide; ++x) {
                    uint8_t* p = px.data() + (size_t(y) * kSide + size_t(x)) * 4;
                    const int32_t dx = x - kSide / 2, dy = y - kSide / 2;
                    // No channel wraps. At most, blue is 255 - 0 - 0, green is 119 * 2 = 238 and
                    // red is 119 + 15 * 8 = 239. The red channel shifts by 8 per frame, so the
                    // colours differ between frames.
                    p[0] = uint8_t(255 - x - y / 2);
                    p[1] = uint8_t(y * 2);
                    p[2] = uint8_t(x + f * 8);
                    // A pixel is fully opaque inside a circle of radius 58 around (60, 60) and
                    // fully transparent outside it. There are no partial alpha values.
                    p[3] = dx * dx + dy * dy < 58 * 58 ? 255 : 0;
                }
            bgra.push_back(std::move(px));
        }
    }
    kd::img::BgraView View(size_t i) const { return {kSide, kSide, kSide * 4, bgra[i].data()}; }
    // The frames are built once, on first use, and shared by every benchmark in this file.
    static const Gradient& Get() {
        static const Gradient gradient;
        return gradient;
    }
};

// All 16 frames are encoded into one GIF. Each iteration reuses `out`, so the bytes counter is the
// size of the last encoding.
void BM_GifGradient(benchmark::State& state) {
    const Gradient& g = Gradient::Get();
    std::vector<uint8_t> out;
    for (auto _ : state)
        kd::img::EncodeGif({Gradient::kSide, Gradient::kSide, Gradient::kFrames, 100,
                            [&](int32_t i) { return g.View(size_t(i)); }},
                           out);
    state.counters["bytes"] = double(out.size());
}

// Each frame is encoded as its own PNG. The bytes counter is the sum of the 16 sizes from the last
// iteration, so it can be compared with the single GIF.
void BM_PngGradient(benchmark::State& state) {
    const Gradient& g = Gradient::Get();
    std::vector<uint8_t> out;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (size_t i = 0; i < g.bgra.size(); ++i) {
            kd::img::EncodePng(g.View(i), out);
            bytes += out.size();
        }
    }
    state.counters["bytes"] = double(bytes);
}

// The opaque pixels of the gradient's first frame, as 0xRRGGBB.
std::vector<Rgb> OpaquePixels() {
    const kd::img::BgraView view = Gradient::Get().View(0);
    std::vector<Rgb> pixels;
    for (int32_t y = 0; y < view.height; ++y)
        for (int32_t x = 0; x < view.width; ++x) {
            const uint8_t* p = view.Row(y) + x * 4;
            // The view is BGRA, so p[2] is red and p[0] is blue. The threshold of 128 decides what
            // counts as opaque, and for this gradient that means exactly the pixels inside the
            // disc.
            if (p[3] >= 128) pixels.push_back(Rgb(p[2]) << 16 | Rgb(p[1]) << 8 | p[0]);
        }
    return pixels;
}

// This measures the Euclidean distance in RGB between each pixel and the colour it is shown as.
// For example, (10,20,30) against (13,24,30) gives 5. `shown` must be at least as long as
// `pixels`.
void ReportError(benchmark::State& state, const std::vector<Rgb>& pixels,
                 const std::vector<Rgb>& shown) {
    double sum = 0, worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto channel = [](Rgb c, int shift) { return int((c >> shift) & 0xFF); };
        const double d = std::hypot(channel(pixels[i], 16) - channel(shown[i], 16),
                                    channel(pixels[i], 8) - channel(shown[i], 8),
                                    channel(pixels[i], 0) - channel(shown[i], 0));
        sum += d, worst = std::max(worst, d);
    }
    state.counters["mean_error"] = sum / double(pixels.size());
    state.counters["max_error"] = worst;
}

// The timed work is building the histogram of distinct colours, choosing a palette of at most 255
// of them, and looking up each distinct colour's nearest entry once. After that, each pixel is
// mapped through the stored lookup instead of searching again.
void BM_QuantiseOurs(benchmark::State& state) {
    const std::vector<Rgb> pixels = OpaquePixels();
    std::vector<Rgb> shown(pixels.size());
    for (auto _ : state) {
        std::unordered_map<Rgb, uint64_t> counts;
        for (Rgb p : pixels) ++counts[p];
        std::vector<kd::img::ColourCount> histogram;
        for (const auto& [colour, count] : counts) histogram.push_back({colour, count});
        const std::vector<Rgb> palette = kd::img::ChoosePalette(std::move(histogram), 255);
        const kd::img::NearestColour nearest(palette);
        std::unordered_map<Rgb, Rgb> mapped;
        for (const auto& entry : counts) mapped[entry.first] = palette[nearest(entry.first)];
        for (size_t i = 0; i < pixels.size(); ++i) shown[i] = mapped[pixels[i]];
    }
    ReportError(state, pixels, shown);
}

// giflib takes separate red, green and blue planes. The pixels are passed as one row of n pixels,
// and each pixel gets back an index into `map`.
void BM_QuantiseGiflib(benchmark::State& state) {
    const std::vector<Rgb> pixels = OpaquePixels();
    const size_t n = pixels.size();
    std::vector<GifByteType> red(n), green(n), blue(n), index(n);
    std::vector<Rgb> shown(n);
    for (auto _ : state) {
        for (size_t i = 0; i < n; ++i)
            red[i] = GifByteType(pixels[i] >> 16), green[i] = GifByteType(pixels[i] >> 8),
            blue[i] = GifByteType(pixels[i]);
        GifColorType map[256];
        // The value is passed in as the requested palette size, and giflib may change it.
        int size = 255;
        if (GifQuantizeBuffer(unsigned(n), 1, &size, red.data(), green.data(), blue.data(),
                              index.data(), map) != GIF_OK)
            state.SkipWithError("GifQuantizeBuffer failed");
        for (size_t i = 0; i < n; ++i) {
            const GifColorType c = map[index[i]];
            shown[i] = Rgb(c.Red) << 16 | Rgb(c.Green) << 8 | c.Blue;
        }
    }
    ReportError(state, pixels, shown);
}

}  // namespace

BENCHMARK(BM_GifGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngGradient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantiseOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantiseGiflib)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
