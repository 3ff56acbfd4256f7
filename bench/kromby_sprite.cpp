// The sprite document's hot paths, each beside a baseline measured in the same run:
//  - loading a sprite from the page cache vs memcpy of the decoded pixels, and vs stb_image
//    decoding an RLE colour-mapped TGA with the same pixels; the rows alone with each decoder;
//  - one animation tick (fill a 640 x 480 surface, blend 9 frames) vs memcpy of the same bytes;
//  - exporting every frame as TGA vs fwrite of the same bytes to as many new files.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <random>

#include "builders/was_builder.h"
#include "kd/file_io.h"
#include "kd/le.h"
#include "kromby/sprite/was_codec.h"
#include "kromby/sprite/was_file.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

namespace fs = std::filesystem;

namespace {

constexpr int kDirections = 8, kFrames = 10, kSide = 120;
constexpr size_t kPixels = size_t(kDirections) * kFrames * kSide * kSide;

// Rows shaped like a character sprite: transparent margins around a silhouette (~40 % of the
// pixels), inside it mostly literal runs of shaded colour and repeat runs of flat colour, a few
// partially transparent pixels at the outline and the odd transparent gap.
std::vector<WasPixel> TypicalPixels(uint32_t seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return lo + int(rng() % uint32_t(hi - lo + 1)); };
    std::vector<WasPixel> px;
    px.reserve(size_t(kSide) * kSide);
    for (int y = 0; y < kSide; ++y) {
        std::vector<WasPixel> row(kSide);
        const int left = pick(16, 30), right = kSide - pick(16, 30);
        for (int x = left; x < right;) {
            const int kind = pick(0, 99),
                      n = std::min(right - x, kind < 55 ? pick(4, 24) : pick(3, 12));
            const auto index = uint8_t(rng());
            for (int k = 0; k < n; ++k, ++x) {
                if (kind < 55)
                    row[size_t(x)] = WasPixel{32, uint8_t(rng())};
                else if (kind < 93)
                    row[size_t(x)] = WasPixel{32, index};
                else if (kind < 97)
                    row[size_t(x)] = WasPixel{uint8_t(8 + kind % 16), index};
                // else: a gap
            }
        }
        // Anti-aliased outline on both sides.
        for (int k = 1; k <= 2; ++k) {
            row[size_t(left - k)] = WasPixel{uint8_t(24 / k), 7};
            row[size_t(right - 1 + k)] = WasPixel{uint8_t(24 / k), 7};
        }
        px.insert(px.end(), row.begin(), row.end());
    }
    return px;
}

struct Fixture {
    fixture::Bytes file;
    std::vector<std::vector<WasPixel>> frames;
    std::string path;
    Fixture() {
        fixture::Sprite s;
        s.Header.Directions = kDirections;
        s.Header.FramesPerDirection = kFrames;
        s.Header.Width = s.Header.Height = kSide;
        s.Header.KeyX = s.Header.KeyY = kSide / 2;
        for (int i = 0; i < 256; ++i) s.Palette[size_t(i)] = uint16_t(i * 257 ^ 0x5A5A);
        for (int i = 0; i < kDirections * kFrames; ++i) {
            frames.push_back(TypicalPixels(uint32_t(i)));
            s.Frames.push_back(
                fixture::Frame::Encode(kSide / 2, kSide / 2, kSide, kSide, frames.back()));
        }
        file = s.Build();
        path = (fs::temp_directory_path() / "kromby-bench.was").string();
        kd::WriteWholeFile(path, file);
    }
};

const Fixture& Data() {
    static const Fixture f;
    return f;
}

// The same pixels as one RLE-compressed 8-bit colour-mapped TGA (type 9), 120 x 9600.
std::vector<uint8_t> ColourMappedTga() {
    std::vector<uint8_t> indices;
    for (const auto& f : Data().frames)
        for (WasPixel p : f) indices.push_back(p.Index);
    std::vector<uint8_t> out = {0, 1, 9, 0, 0, 0, 1, 24, 0, 0, 0, 0, kSide, 0, 0, 0, 8, 0x20};
    const uint16_t height = uint16_t(indices.size() / kSide);
    out[14] = uint8_t(height), out[15] = uint8_t(height >> 8);
    for (int i = 0; i < 256; ++i)
        out.insert(out.end(), {uint8_t(i), uint8_t(i * 3), uint8_t(i * 7)});
    size_t i = 0;
    while (i < indices.size()) {
        size_t run = 1;
        while (i + run < indices.size() && run < 128 && indices[i + run] == indices[i]) ++run;
        if (run >= 2) {
            out.push_back(uint8_t(0x80 | (run - 1)));
            out.push_back(indices[i]);
            i += run;
            continue;
        }
        size_t lit = 1;
        while (i + lit < indices.size() && lit < 128 &&
               !(i + lit + 1 < indices.size() && indices[i + lit] == indices[i + lit + 1]))
            ++lit;
        out.push_back(uint8_t(lit - 1));
        out.insert(out.end(), indices.begin() + ptrdiff_t(i), indices.begin() + ptrdiff_t(i + lit));
        i += lit;
    }
    return out;
}

void PerPixel(benchmark::State& state, size_t pixels) {
    state.counters["ns_per_pixel"] =
        benchmark::Counter(double(pixels) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The viewer holds one document and loads file after file into it.
void BM_LoadFromFile(benchmark::State& state) {
    const Fixture& d = Data();
    TWasFile was;
    for (auto _ : state) {
        was.LoadFromFile(d.path);
        benchmark::DoNotOptimize(was.Frames().data());
    }
    PerPixel(state, kPixels);
}

// The rows alone, from memory, on one thread, with each row decoder this processor has.
void BM_DecodeRows(benchmark::State& state, RowDecoder decoder) {
    if (!RowDecoderAvailable(decoder)) {
        state.SkipWithError("not on this processor");
        return;
    }
    const fixture::Bytes& file = Data().file;
    std::vector<TWasImage> frames(size_t(kDirections) * kFrames);
    std::vector<const uint8_t*> scratch;
    for (auto _ : state) {
        for (size_t i = 0; i < frames.size(); ++i) {
            const uint64_t block =
                16 + kd::LoadU32(&file[kWasHeaderBytes + kWasPaletteBytes + 4 * i]);
            uint64_t budget = kPixels;
            DecodeFrame(frames[i], file, block, budget, int32_t(i), scratch, decoder);
        }
        benchmark::DoNotOptimize(frames.data());
    }
    PerPixel(state, kPixels);
}

void BM_MemcpyDecodedPixels(benchmark::State& state) {
    std::vector<uint8_t> from(kPixels * 2, 1), to(kPixels * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::ClobberMemory();
    }
    PerPixel(state, kPixels);
}

void BM_StbImageColourMappedTga(benchmark::State& state) {
    const std::vector<uint8_t> tga = ColourMappedTga();
    for (auto _ : state) {
        int w = 0, h = 0, comp = 0;
        stbi_uc* px = stbi_load_from_memory(tga.data(), int(tga.size()), &w, &h, &comp, 0);
        if (!px || size_t(w) * size_t(h) != kPixels) state.SkipWithError("stb_image failed");
        benchmark::DoNotOptimize(px);
        stbi_image_free(px);
    }
    PerPixel(state, kPixels);
}

// One animation tick: the background filled with an 8 x 8 checkerboard (two ready rows
// copied down the surface), then the preview frame and eight directions blended in their slots.
struct Checker {
    std::vector<uint8_t> rows[2];
    explicit Checker(int width) {
        for (int parity = 0; parity < 2; ++parity)
            for (int x = 0; x < width; ++x) {
                const uint8_t v = ((x / 8 + parity) & 1) ? 0xC0 : 0x80;
                rows[parity].insert(rows[parity].end(), {v, v, v});
            }
    }
    void Fill(const Surface24& s) const {
        for (int y = 0; y < s.Height; ++y)
            std::memcpy(s.Row(y), rows[(y / 8) & 1].data(), size_t(s.Width) * 3);
    }
};

constexpr int kViewW = 640, kViewH = 480;

void BM_AnimationTick(benchmark::State& state) {
    TWasFile was;
    was.LoadFromFile(Data().path);
    std::vector<uint8_t> bits(size_t(kViewW) * kViewH * 3);
    const Surface24 view{kViewW, kViewH, kViewW * 3, bits.data()};
    const Checker checker(kViewW);
    int tick = 0;
    for (auto _ : state) {
        checker.Fill(view);
        was.DrawFrame(view, 60, 60, 0);
        for (int d = 0; d < kDirections; ++d)
            was.DrawFrame(view, 160 + 140 * (d % 4), 120 + 220 * (d / 4),
                          d * kFrames + tick % kFrames);
        ++tick;
        benchmark::DoNotOptimize(bits.data());
    }
}

void BM_MemcpyTickBytes(benchmark::State& state) {
    const size_t bytes = size_t(kViewW) * kViewH * 3 + 9 * size_t(kSide) * kSide * 2;
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        benchmark::ClobberMemory();
    }
}

void ClearFolder(const fs::path& dir) {
    fs::remove_all(dir);
    fs::create_directories(dir);
}

// Export and its fwrite baseline alternate, each into an emptied folder; the benchmark's time
// is the export's, the baseline and the ratio are counters. They take turns at going first, as
// on this machine the loop that runs first after the emptying can take two fifths longer.
void BM_ExportTGA(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const fs::path root = fs::temp_directory_path() / "kromby-bench-export";
    const fs::path exportDir = root / "export", rawDir = root / "raw";
    ClearFolder(exportDir);
    kd::WriteWholeFile(exportDir / "hero.was", Data().file);
    TWasFile was;
    was.LoadFromFile((exportDir / "hero.was").string());
    const std::vector<uint8_t> image(18 + size_t(kSide) * kSide * 4, 7);

    auto exportAll = [&] {
        const auto t0 = Clock::now();
        was.ExportTGA();
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    auto writeAll = [&] {
        const auto t0 = Clock::now();
        for (int i = 0; i < kDirections * kFrames; ++i) {
            std::FILE* f = std::fopen((rawDir / (std::to_string(i) + ".tga")).c_str(), "wb");
            std::fwrite(image.data(), 1, image.size(), f);
            std::fclose(f);
        }
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    double exportSeconds = 0, rawSeconds = 0;
    bool exportFirst = true;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kDirections * kFrames; ++i)
            fs::remove(TgaFileName(was.FileName(), kFrames, i));
        ClearFolder(rawDir);
        state.ResumeTiming();

        double exported = 0, raw = 0;
        if (exportFirst) {
            exported = exportAll();
            raw = writeAll();
        } else {
            raw = writeAll();
            exported = exportAll();
        }
        exportFirst = !exportFirst;
        state.SetIterationTime(exported);
        exportSeconds += exported;
        rawSeconds += raw;
    }
    const double n = double(state.iterations());
    state.counters["export_us"] = exportSeconds / n * 1e6;
    state.counters["fwrite_us"] = rawSeconds / n * 1e6;
    state.counters["throughput_vs_fwrite"] = rawSeconds / exportSeconds;
    fs::remove_all(root);
}

}  // namespace

// Wall time, as loading may use a second thread. Neighbours on a shared machine slow the decoder
// far more than memcpy; with repetitions the best run shows each side undisturbed.
double Best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

BENCHMARK(BM_LoadFromFile)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("best", Best);
BENCHMARK_CAPTURE(BM_DecodeRows, careful, RowDecoder::kCareful)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeRows, sse2, RowDecoder::kSse2)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DecodeRows, avx2, RowDecoder::kAvx2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyDecodedPixels)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("best", Best);
BENCHMARK(BM_StbImageColourMappedTga)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->ComputeStatistics("best", Best);
BENCHMARK(BM_AnimationTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MemcpyTickBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExportTGA)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
