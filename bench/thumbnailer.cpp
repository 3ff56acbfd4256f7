// kromby-thumbnailer as a file manager runs it: a whole process per sprite, beside the start-up
// of `true` measured in the same run (what any process costs here).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Starts args[0] by its own path, with stderr sent to /dev/null and stdout inherited. Returns true
// only if the child started and its wait status is 0, a normal exit with code 0. A failed spawn
// leaves status at -1.
bool Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return status == 0;
}

// Each iteration is one whole process. The first failure marks the benchmark as errored and ends
// the loop.
void Run(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state)
        if (!Spawn(args)) {
            state.SkipWithError("the program failed");
            return;
        }
}

// One output file for the whole benchmark process, made unique by a random suffix and removed
// after the thumbnail runs.
const std::string kOut = (std::filesystem::temp_directory_path() /
                          ("thumb-bench-" + std::to_string(std::random_device()()) + ".png"))
                             .string();

void BM_TrueStartup(benchmark::State& state) {
    Run(state, {KD_TRUE});
}
// Real time is used because the work happens in the child, whose CPU time is not charged to this
// process.
BENCHMARK(BM_TrueStartup)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_ThumbnailDemoSprite(benchmark::State& state) {
    // range(0) is the size passed with -s: 128 and then 256.
    Run(state, {KROMBY_THUMBNAILER, "-s", std::to_string(state.range(0)), KD_DEMO_SPRITE, kOut});
    std::filesystem::remove(kOut);
}
BENCHMARK(BM_ThumbnailDemoSprite)->Arg(128)->Arg(256)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
