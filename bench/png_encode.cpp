// PNG frames of the demo sprite (8 directions of 8 frames): our encoder beside Qt's own
// QImageWriter on the same drawn frames, in memory, with the bytes each produces.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <vector>

#include "demo_frames.h"
#include "kd/imagewrite/png.h"

namespace {

void BM_PngFramesOurs(benchmark::State& state) {
    const DemoFrames& f = DemoFrames::Get();
    std::vector<uint8_t> out;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (size_t i = 0; i < f.bgra.size(); ++i) {
            kd::img::EncodePng(f.View(i), out);
            bytes += out.size();
        }
    }
    state.counters["bytes"] = double(bytes);
}

void BM_PngFramesQImageWriter(benchmark::State& state) {
    const DemoFrames& f = DemoFrames::Get();
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& px : f.bgra) {
            // ARGB32 is B, G, R, A in memory on little-endian hosts: the same bytes, straight
            // alpha.
            const QImage image(px.data(), f.canvas.Width, f.canvas.Height, f.canvas.Width * 4,
                               QImage::Format_ARGB32);
            QBuffer buffer;
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "png");
            writer.write(image);
            bytes += size_t(buffer.size());
        }
    }
    state.counters["bytes"] = double(bytes);
}

}  // namespace

BENCHMARK(BM_PngFramesOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngFramesQImageWriter)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
