// Re-running an export over its own earlier output, as a user does later: the old files have
// reached the disk (sync) before the re-run. Each command runs as a whole process, three ways
// in one iteration: into an empty folder (the baseline), over unchanged output, and over
// output that changed (another scheme or palette). 20,000 small images a run, the size where
// the cost per file dominates.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"
#include "builders/was_builder.h"
#include "kd/file_io.h"
#include "kromby/scheme/scheme_file.h"

extern char** environ;

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// RERUN_BENCH_DIR chooses the file system (default: the temporary folder).
fs::path BenchRoot() {
    const char* dir = std::getenv("RERUN_BENCH_DIR");
    const fs::path base = dir && *dir ? fs::path(dir) : fs::temp_directory_path();
    return base / ("rerun-bench-" + std::to_string(std::random_device()()));
}

double Run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    posix_spawn_file_actions_destroy(&actions);
    return status == 0 ? seconds : -1;
}

// Runs `command(out, changed)` into an empty folder, again over its synced output, and once
// more with changed output over that; reports the re-runs beside the first run.
template <typename Command>
void Rerun(benchmark::State& state, const fs::path& root, Command command) {
    double empty = 0, same = 0, changed = 0;
    int run = 0;
    for (auto _ : state) {
        // A new folder each time: removing the last one's files would still be freeing blocks
        // (and discarding them, on a disk mounted so) while this run writes.
        const fs::path out = root / ("out" + std::to_string(run++));
        fs::create_directories(out);
        sync();
        const double t1 = Run(command(out, false));
        sync();
        const double t2 = Run(command(out, false));
        sync();
        const double t3 = Run(command(out, true));
        if (t1 < 0 || t2 < 0 || t3 < 0) state.SkipWithError("a run failed");
        state.SetIterationTime(t2);
        empty += t1;
        same += t2;
        changed += t3;
    }
    const double n = double(state.iterations());
    state.counters["empty_s"] = empty / n;
    state.counters["unchanged_s"] = same / n;
    state.counters["changed_s"] = changed / n;
    state.counters["unchanged_ratio"] = same / empty;
    state.counters["changed_ratio"] = changed / empty;
    fs::remove_all(root);
}

constexpr int kSide = 8;  // 274-byte images

void BM_KrombyExportRerun(benchmark::State& state) {
    const fs::path root = BenchRoot();
    fs::create_directories(root);
    // 8 directions of 2,500 frames.
    Sprite s;
    s.Header.Directions = 8;
    s.Header.FramesPerDirection = 2500;
    s.Header.Width = s.Header.Height = kSide;
    for (int i = 0; i < 256; ++i) s.Palette[size_t(i)] = uint16_t(i * 0x0101);
    for (int f = 0; f < 20000; ++f) {
        std::vector<WasPixel> px(kSide * kSide);
        for (size_t p = 0; p < px.size(); ++p) px[p] = {uint8_t(p % 3 ? 32 : 0), uint8_t(f + p)};
        s.Frames.push_back(Frame::Encode(0, 0, kSide, kSide, px));
    }
    const Bytes sprite = s.Build();
    WriteSchemeFile((root / "dark.wsln").string(),
                    {{0, 255, DyeMatrix{128, 0, 0, 0, 128, 0, 0, 0, 128}}});
    Rerun(state, root, [&](const fs::path& out, bool changed) {
        kd::WriteWholeFile(out / "hero.was", sprite);
        std::vector<std::string> args{KROMBY_CLI, "export", (out / "hero.was").string()};
        if (changed) args.insert(args.end(), {"--scheme", (root / "dark.wsln").string()});
        return args;
    });
}

void BM_DravikRerun(benchmark::State& state) {
    const fs::path root = BenchRoot();
    // 200 entries of 10 × 10 images, coloured from a package: the changed run takes another.
    std::vector<CacheImage> images;
    for (int i = 0; i < 16; ++i) {
        std::vector<CachePixel> px(kSide * kSide);
        for (size_t p = 0; p < px.size(); ++p)
            px[p] = {uint8_t(p % 5 ? 32 : 12), uint8_t(i * 9 + p)};
        images.push_back(CacheImage::Encode(kSide, kSide, px));
    }
    std::vector<CacheEntry> entries;
    for (int e = 0; e < 200; ++e) {
        CacheEntry entry{WeaponInfo(e % 4), 10, 10, {}, {}};
        for (int c = 0; c < 100; ++c) entry.Cells.push_back(images[size_t((e + c) % 16)]);
        entries.push_back(std::move(entry));
    }
    WriteCache(root / "game", BuildCache(entries));
    for (const char* name : {"a.wdf", "b.wdf"}) {
        std::vector<PalColour> colours(256);
        for (int i = 0; i < 256; ++i)
            colours[size_t(i)] = {uint8_t(i), uint8_t(name[0] == 'a' ? 255 - i : i),
                                  uint8_t(i * 3)};
        std::map<std::string, Bytes> pals;
        for (int w = 0; w < 4; ++w)
            pals["mypal/weapon/" + std::to_string(w) + ".pal"] = BuildPal(colours);
        WriteZipPackage(root / "game" / name, pals);
        const std::string ini = std::string("[wdf]\nnum=1\nname0=") + name + "\n";
        kd::WriteWholeFile(root / (name + std::string(".ini")),
                           std::vector<uint8_t>(ini.begin(), ini.end()));
    }
    Rerun(state, root, [&](const fs::path& out, bool changed) {
        return std::vector<std::string>{DRAVIK_CLI,
                                        "--config",
                                        (root / (changed ? "b.wdf.ini" : "a.wdf.ini")).string(),
                                        "--log",
                                        (root / "log.txt").string(),
                                        (root / "game").string(),
                                        out.string()};
    });
}

}  // namespace

BENCHMARK(BM_KrombyExportRerun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DravikRerun)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
