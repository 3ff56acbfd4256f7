// PNG frames of the demo sprite (8 directions of 8 frames): our encoder beside Qt's own
// QImageWriter on the same drawn frames, and the other export formats of the same frames (an
// animation per direction, APNG or GIF; one sheet), in memory, with the bytes each produces.
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstring>
#include <vector>

#include "demo_frames.h"
#include "kd/imagewrite/apng.h"
#include "kd/imagewrite/gif.h"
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

// Every direction as one animation.
void BM_AnimatedDirections(benchmark::State& state, kd::img::Animation::Encoder encode) {
    const DemoFrames& f = DemoFrames::Get();
    const int32_t perDirection = 8, directions = int32_t(f.bgra.size()) / perDirection;
    std::vector<uint8_t> out;
    size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (int32_t d = 0; d < directions; ++d) {
            const kd::img::Animation a{
                f.canvas.Width, f.canvas.Height, perDirection, 100,
                [&](int32_t i) { return f.View(size_t(d * perDirection + i)); }};
            encode(a, out);
            bytes += out.size();
        }
    }
    state.counters["bytes"] = double(bytes);
}

// Every frame placed in a grid, then one PNG.
void BM_Sheet(benchmark::State& state) {
    const DemoFrames& f = DemoFrames::Get();
    const int32_t columns = 8, rows = int32_t(f.bgra.size()) / columns;
    const size_t rowBytes = size_t(f.canvas.Width) * 4, sheetRow = rowBytes * size_t(columns);
    std::vector<uint8_t> sheet(sheetRow * size_t(f.canvas.Height) * size_t(rows)), out;
    for (auto _ : state) {
        for (size_t i = 0; i < f.bgra.size(); ++i)
            for (int32_t y = 0; y < f.canvas.Height; ++y)
                std::memcpy(&sheet[(i / columns * size_t(f.canvas.Height) + size_t(y)) * sheetRow +
                                   i % columns * rowBytes],
                            &f.bgra[i][size_t(y) * rowBytes], rowBytes);
        kd::img::EncodePng(
            {f.canvas.Width * columns, f.canvas.Height * rows, ptrdiff_t(sheetRow), sheet.data()},
            out);
    }
    state.counters["bytes"] = double(out.size());
}

}  // namespace

BENCHMARK(BM_PngFramesOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngFramesQImageWriter)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnimatedDirections, apng, kd::img::EncodeApng)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_AnimatedDirections, gif, kd::img::EncodeGif)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sheet)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
