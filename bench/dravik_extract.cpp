// Extracting a cache of 20,000 images of 100 x 100 pixels on one and on two threads, against
// writing the same number of files of the same sizes with plain fwrite, and against decoding
// the same images with stb_image (from run-length TGA files in memory) and writing them with
// stb_image_write. Every iteration also writes the same bytes through the file layer alone, which
// never shows a part of a file under its name: the share of the gap that this rule takes. All
// four run in every iteration, taking turns at going first, each into a new empty folder; the
// folders are removed outside the timed parts.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "bench/bench_game.h"
#include "dravik/core/log.h"
#include "dravik/core/record.h"
#include "dravik/core/run.h"
#include "dravik/core/wfile.h"
#include "kd/file_io.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

constexpr int kEntries = 200, kColumns = 10, kRows = 10;  // 20,000 images
// DRAVIK_BENCH_DIR chooses the file system (default: the temporary folder).
fs::path BenchDir() {
    const char* dir = std::getenv("DRAVIK_BENCH_DIR");
    return dir && *dir ? fs::path(dir) : fs::temp_directory_path();
}

struct Fixture {
    fs::path root = BenchDir() / ("dravik-bench-" + std::to_string(std::random_device()()));
    Fixture() {
        std::vector<CacheImage> images;
        for (int i = 0; i < 16; ++i) images.push_back(SpriteImage(i));
        WriteBenchGame(root / "game", images, kEntries, kColumns, kRows);
    }
    ~Fixture() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// User and system time of the whole process so far. Unlike the wall time it leaves out the time
// other work on the machine takes the CPU away, so it tells whether a gap is the extraction's
// own work or interference.
double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    auto s = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
    return s(u.ru_utime) + s(u.ru_stime);
}

// Decoding alone, beside a memcpy of the decoded bytes: what the extractor adds per image
// before any file is touched.
void BM_DecodeVersusMemcpy(benchmark::State& state) {
    std::vector<Bytes> bodies;
    for (int i = 0; i < 16; ++i) bodies.push_back(SpriteImage(i).Body());
    dravik::EntryPalette palette{};
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint16_t(i * 257);
    dravik::DecodeScratch scratch;
    std::vector<uint8_t> from(kSpriteSide * kSpriteSide * 4, 1), to(kSpriteSide * kSpriteSide * 4);
    double decode = 0, copy = 0;
    size_t n = 0;
    for (auto _ : state) {
        const Bytes& body = bodies[n++ % bodies.size()];
        dravik::ImageHeader header;
        const auto t0 = std::chrono::steady_clock::now();
        auto failure =
            dravik::DecodeRecord(body, palette, scratch, dravik::kDefaultMaxPixels, header);
        const auto t1 = std::chrono::steady_clock::now();
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::DoNotOptimize(to.data());
        const auto t2 = std::chrono::steady_clock::now();
        if (failure) state.SkipWithError(dravik::MessageText(failure->Prepend(0)).c_str());
        decode += Seconds(t1 - t0);
        copy += Seconds(t2 - t1);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["decode_us_per_image"] = decode / double(n) * 1e6;
    state.counters["memcpy_us_per_image"] = copy / double(n) * 1e6;
}

// One cache for the interleaved benchmarks, made once.
Fixture& Shared() {
    static Fixture fx;
    return fx;
}

// A new folder for one iteration, removed with everything in it when the iteration ends.
struct Folder {
    fs::path path;
    explicit Folder(const std::string& name)
        : path(Shared().root / (name + std::to_string(std::random_device()()))) {
        fs::create_directories(path);
    }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

constexpr int kImages = kEntries * kColumns * kRows;

// The 16 images as run-length coded 32-bit TGA files (type 10, top row first), the form in
// which stb_image can decode the same pixels.
std::vector<std::vector<uint8_t>> RunLengthTgas() {
    std::vector<std::vector<uint8_t>> files;
    dravik::EntryPalette palette{};
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint16_t(i * 257);
    dravik::DecodeScratch scratch;
    for (int i = 0; i < 16; ++i) {
        dravik::ImageHeader h;
        if (dravik::DecodeRecord(SpriteImage(i).Body(), palette, scratch, dravik::kDefaultMaxPixels,
                                 h))
            std::abort();
        std::vector<uint8_t> f = {0,
                                  0,
                                  10,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  0,
                                  uint8_t(h.Width),
                                  uint8_t(h.Width >> 8),
                                  uint8_t(h.Height),
                                  uint8_t(h.Height >> 8),
                                  32,
                                  0x28};
        const uint32_t* px = reinterpret_cast<const uint32_t*>(scratch.PixelBuffer.Data());
        for (int y = 0; y < h.Height; ++y) {
            const uint32_t* row = px + size_t(y) * size_t(h.Width);
            for (int x = 0; x < h.Width;) {
                int n = 1;
                while (x + n < h.Width && n < 128 && row[x + n] == row[x]) ++n;
                if (n > 1) {
                    f.push_back(uint8_t(0x80 | (n - 1)));
                    const auto* b = reinterpret_cast<const uint8_t*>(&row[x]);
                    f.insert(f.end(), b, b + 4);
                } else {
                    while (x + n < h.Width && n < 128 && row[x + n] != row[x + n - 1]) ++n;
                    f.push_back(uint8_t(n - 1));
                    const auto* b = reinterpret_cast<const uint8_t*>(&row[x]);
                    f.insert(f.end(), b, b + 4 * n);
                }
                x += n;
            }
        }
        files.push_back(std::move(f));
    }
    return files;
}

// One iteration extracts the cache on state.range(0) threads, writes the same number of files
// with plain fwrite and through the file layer, and decodes and writes a tenth of the images with
// stb; the four take turns at going first, each into a new folder removed outside the timed parts.
void BM_ExtractVersusBaselines(benchmark::State& state) {
    Fixture& fx = Shared();
    static const std::vector<std::vector<uint8_t>> tgas = RunLengthTgas();
    stbi_write_tga_with_rle = 0;  // the extractor writes plain TGA files too
    constexpr int kStbImages = kImages / 10;
    dravik::Log log;
    dravik::WPackages packages;
    dravik::RunState run;
    dravik::Scratch scratch;
    run.jobs = int(state.range(0));
    packages.OpenDataFile("mypal.wdf", fx.root / "game");
    log.Open(fx.root / ("extract" + std::to_string(run.jobs) + ".log"));
    const std::vector<uint8_t> bytes(18 + kSpriteSide * kSpriteSide * 4, 0x5A);

    double extractTotal = 0, fwriteTotal = 0, layerTotal = 0, stbTotal = 0, extractCpu = 0,
           fwriteCpu = 0;
    int round = 0;
    for (auto _ : state) {
        double extract = 0;
        auto doExtract = [&] {
            Folder out("x");
            run.exportDir = out.path.string() + "/";
            const int before = run.imagesWritten;
            const double cpu0 = CpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            dravik::ExtractCache(log, packages, run, scratch, fx.root / "game/v3d_cache/v3d.hdr",
                                 fx.root / "game/v3d_cache/v3d.dat", {});
            log.Flush();
            extract = Seconds(std::chrono::steady_clock::now() - t0);
            extractCpu += CpuSeconds() - cpu0;
            extractTotal += extract;
            if (run.imagesWritten - before != kImages)
                state.SkipWithError("not every image was written");
        };
        auto doFwrite = [&] {
            Folder out("f");
            const std::string dir = out.path.string();
            char name[64];
            const double cpu0 = CpuSeconds();
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kImages; ++i) {
                std::snprintf(name, sizeof name, "/%.8d_%.4d_%.4d.tga", i / 100, i / 10 % 10,
                              i % 10);
                std::FILE* f = std::fopen((dir + name).c_str(), "wb");
                if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
                    state.SkipWithError("fwrite failed");
                if (f) std::fclose(f);
            }
            fwriteTotal += Seconds(std::chrono::steady_clock::now() - t0);
            fwriteCpu += CpuSeconds() - cpu0;
        };
        // The files as the extraction names and writes them, without reading or decoding.
        auto doLayer = [&] {
            Folder out("w");
            const std::string dir = out.path.string();
            const std::span<const uint8_t> parts[2] = {std::span(bytes).first(18),
                                                       std::span(bytes).subspan(18)};
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kImages; ++i) {
                const std::string path =
                    dir + "/" +
                    dravik::ImageFileName(i / 100, i / 10 % 10, i % 10, dravik::ImageFormat::Tga);
                try {
                    kd::WriteFileComplete(kd::PathFromUtf8(path), parts);
                } catch (const kd::IoError& e) {
                    state.SkipWithError(e.what());
                }
            }
            layerTotal += Seconds(std::chrono::steady_clock::now() - t0);
        };
        auto doStb = [&] {
            Folder out("s");
            const std::string dir = out.path.string();
            char name[64];
            const auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kStbImages; ++i) {
                const auto& tga = tgas[size_t((i / 100 + i % 100) % 16)];
                int w = 0, h = 0, comp = 0;
                stbi_uc* px = stbi_load_from_memory(tga.data(), int(tga.size()), &w, &h, &comp, 4);
                std::snprintf(name, sizeof name, "/%.8d_%.4d_%.4d.tga", i / 100, i / 10 % 10,
                              i % 10);
                if (!px || w != kSpriteSide || !stbi_write_tga((dir + name).c_str(), w, h, 4, px))
                    state.SkipWithError("stb failed");
                stbi_image_free(px);
            }
            stbTotal += Seconds(std::chrono::steady_clock::now() - t0);
        };
        const std::function<void()> steps[4] = {doExtract, doFwrite, doLayer, doStb};
        for (int k = 0; k < 4; ++k) steps[(round + k) % 4]();
        ++round;
        state.SetIterationTime(extract);
    }
    state.counters["extract_images_per_s"] = kImages * round / extractTotal;
    state.counters["fwrite_files_per_s"] = kImages * round / fwriteTotal;
    state.counters["stb_images_per_s"] = kStbImages * round / stbTotal;
    state.counters["of_fwrite"] = fwriteTotal / extractTotal;
    // The most the extraction could reach were reading and decoding free: the file layer's ratio.
    state.counters["layer_of_fwrite"] = fwriteTotal / layerTotal;
    // The extraction's CPU time counts every thread it runs on.
    state.counters["cpu_of_fwrite"] = fwriteCpu / extractCpu;
    state.counters["times_stb"] = stbTotal * 10 / extractTotal;
}

BENCHMARK(BM_DecodeVersusMemcpy)->UseManualTime();
BENCHMARK(BM_ExtractVersusBaselines)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);  // each step goes first once

}  // namespace

BENCHMARK_MAIN();
