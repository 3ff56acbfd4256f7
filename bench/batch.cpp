// kromby-cli export of many sprites in one call (on every core) beside the same sprites
// exported one call after the other, in the same process, into new folders. 16 copies of the
// demo sprite (8 directions of 8 frames) a run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kromby/cli/cli.h"

namespace fs = std::filesystem;

namespace {

void BM_BatchVersusOneByOne(benchmark::State& state, const char* format) {
    using Clock = std::chrono::steady_clock;
    // The random number in the folder name keeps runs that start at the same time from sharing or
    // deleting each other's files.
    const fs::path root = fs::temp_directory_path() /
                          ("kromby-batch-bench-" + std::to_string(std::random_device()()));
    fs::create_directories(root / "in");
    std::vector<std::string> files;
    for (int i = 0; i < 16; ++i) {
        files.push_back((root / "in" / ("s" + std::to_string(i) + ".was")).string());
        fs::copy_file(KD_DEMO_SPRITE, files.back());
    }
    // Runs one "export --format <format> --out <out> <files...>" command in this process. A
    // nonzero exit code marks the benchmark as failed, using the text written to the error stream.
    auto exportTo = [&](const std::vector<std::string>& some, const fs::path& out) {
        std::vector<std::string> args = {"export", "--format", format, "--out", out.string()};
        args.insert(args.end(), some.begin(), some.end());
        std::ostringstream o, e;
        if (KrombyCli(args, o, e) != 0) state.SkipWithError(e.str().c_str());
    };
    double batch = 0, oneByOne = 0;
    for (auto _ : state) {
        // Removing the previous iteration's output is not timed, so each export writes into
        // folders that do not exist yet.
        state.PauseTiming();
        fs::remove_all(root / "a");
        fs::remove_all(root / "b");
        state.ResumeTiming();
        const auto t0 = Clock::now();
        exportTo(files, root / "a");
        const auto t1 = Clock::now();
        // Each file is exported by its own call. All of them go into the same folder "b", so the
        // files written match the batch run's.
        for (const std::string& f : files) exportTo({f}, root / "b");
        const auto t2 = Clock::now();
        // With manual time, the reported time per iteration is the single batch call only. The
        // one-by-one total is reported only through the counters below.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        batch += std::chrono::duration<double>(t1 - t0).count();
        oneByOne += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["one_by_one_ms"] = oneByOne / double(state.iterations()) * 1e3;
    // This is the ratio of the two total times. For example, 2 s one by one against 0.5 s batched
    // gives 4.
    state.counters["speedup"] = oneByOne / batch;
    fs::remove_all(root);
}

}  // namespace

BENCHMARK_CAPTURE(BM_BatchVersusOneByOne, tga, "tga")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BatchVersusOneByOne, png, "png")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BatchVersusOneByOne, apng, "apng")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
