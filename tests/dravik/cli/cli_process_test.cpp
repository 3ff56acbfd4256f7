// dravik-cli as a whole process: what it refuses before starting, what it says when its log or
// standard output cannot be written, and what a kill leaves behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>
#include <sstream>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"
#include "dravik/cli/cli.h"
#include "tests/dravik/cli/cli_run.h"
#include "tests/support/child_process.h"
#include "tests/support/dravik_test_util.h"

using namespace fixture;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

CacheImage Solid(int32_t w, int32_t h) {
    std::vector<CachePixel> px(size_t(w * h), {32, 1});
    return CacheImage::Encode(w, h, px);
}

class CliProcessTest : public testing::Test {
  protected:
    void SetUp() override {
        CacheImage bare;
        bare.Width = bare.Height = 1;
        bare.Rows = {{0x81, 1}};
        WriteCache(game,
                   BuildCache({{WeaponInfo(2), 4, 2, std::vector(8, std::optional(bare)), {}}}));
        WriteZipPackage(game / "mypal.wdf", {{"mypal/weapon/2.pal", BuildPal({{}, {255, 0, 0}})}});
    }
    ChildRun Run(std::vector<std::string> args, ChildOptions options = {},
                 std::chrono::milliseconds timeout = 10s) {
        args.insert(args.begin(), DRAVIK_CLI);
        return RunChild(args, dir.Path(), timeout, options);
    }
    TempDir dir;
    fs::path game = dir.Path() / "game";
    std::string exportDir = (dir.Path() / "export").string();
    std::string log = (dir.Path() / "run.log").string();
};

// A configuration must be a regular file of at most 1 MiB. Anything else is refused at
// once: nothing started, no log created, nothing exported; a missing file stays an empty
// configuration (see cli_test).
TEST_F(CliProcessTest, ConfigurationThatIsNoSmallRegularFileIsRefusedAtOnce) {
    const fs::path fifo = dir.Path() / "fifo.ini", folder = dir.Path() / "folder.ini",
                   large = dir.Path() / "large.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(folder);
    {
        std::string text = "[wdf]\nnum=1\nname0=mypal.wdf\n";
        text.resize((1 << 20) + 1, ';');
        kd::WriteWholeFile(large, std::vector<uint8_t>(text.begin(), text.end()));
    }
    struct Case {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {fifo.string(), "not a regular file"},
        {folder.string(), "Is a directory"},
        {large.string(), "1048577 bytes, more than the 1048576 such a file may have"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const ChildRun r =
            Run({"--config", c.path, "--log", log, game.string(), exportDir}, {}, 5s);
        ASSERT_TRUE(r.finished) << c.path;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << c.path;
        EXPECT_EQ(r.exitCode, 1) << c.path;
        EXPECT_NE(r.err.find("\"" + c.path + "\": "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(std::string(c.reason) + "; the configuration is not read.\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
        EXPECT_FALSE(fs::exists(log)) << c.path;
        EXPECT_FALSE(fs::exists(exportDir)) << c.path;
    }
    // Exactly 1 MiB is still a configuration.
    fs::resize_file(large, 1 << 20);
    const ChildRun r = Run({"--config", large.string(), game.string(), exportDir});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(fs::exists(fs::path(exportDir) / "00000000_0001_0003.tga"));
}

// A cache file that is a FIFO opens as no file: the run must not wait for a writer.
TEST_F(CliProcessTest, CacheFileThatIsAFifoIsAnOpenError) {
    for (const char* name : {"v3d.hdr", "v3d.dat"}) {
        const fs::path file = game / "v3d_cache" / name;
        fs::rename(file, dir.Path() / "kept");
        ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
        const ChildRun r = Run({game.string(), exportDir}, {}, 5s);
        ASSERT_TRUE(r.finished) << name;
        EXPECT_EQ(r.exitCode, 2) << name;
        EXPECT_EQ(r.out, "[ERROR] Open \"" + file.string() + "\" fails.\r\n") << name;
        fs::remove(file);
        fs::rename(dir.Path() / "kept", file);
    }
}

// A log or standard output that loses lines is a failure of the run: exit 2 and the reason on
// standard error, the run itself carried on.
TEST_F(CliProcessTest, LogThatCannotBeWrittenIsAFailure) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        ChildOptions options;
        const char* said;
    } cases[] = {
        {"log_on_full_disk",
         {"--log", "/dev/full"},
         {},
         "the log \"/dev/full\" could not be written"},
        {"log_over_file_size_limit",
         {"--log", log},
         {.fileSizeLimit = 300},
         "could not be written: File too large"},
    };
    for (Case& c : cases) {
        c.args.push_back(game.string());
        c.args.push_back(exportDir);
        const ChildRun r = Run(c.args, c.options);
        ASSERT_TRUE(r.finished) << c.name;
        EXPECT_EQ(r.exitCode, 2) << c.name;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(fs::exists(fs::path(exportDir) / "00000000_0000_0001.tga")) << c.name;
    }
}

// An image whose bytes do not all fit (the file size limit here, a full disk elsewhere) is an
// error line, and nothing of it stays in the export folder.
TEST_F(CliProcessTest, ImageThatCannotBeWrittenIsAWriteError) {
    WriteCache(game, BuildCache({{WeaponInfo(2), 1, 1, {Solid(20, 20)}, {}}}));
    const ChildRun r = Run({game.string(), exportDir}, {.fileSizeLimit = 1000});
    EXPECT_EQ(r.exitCode, 2) << r.err;
    const std::string path = exportDir + "/00000000_0000_0000.tga";
    EXPECT_EQ(Matching(SplitLines(r.out), "[ERROR]"),
              std::vector<std::string>{"[ERROR] write \"" + path + "\" fails."});
    EXPECT_TRUE(fs::is_empty(exportDir));
}

TEST_F(CliProcessTest, StandardOutputThatCannotBeWrittenIsAFailure) {
    const std::vector<std::vector<std::string>> cases = {
        {game.string(), exportDir}, {"--help"}, {"--version"}};
    // The run's log lines or the program's own text: either way standard output is named.
    for (const auto& args : cases) {
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        std::ostringstream err;
        EXPECT_EQ(DravikCli(args, dir.Path(), full, err), 2) << args[0];
        std::fclose(full);
        EXPECT_NE(err.str().find("could not be written: No space left on device"),
                  std::string::npos)
            << err.str();
        EXPECT_NE(err.str().find("standard output"), std::string::npos) << err.str();
    }
}

// An index that reaches no entry cannot be a game's cache: one error line and exit 2. A cache
// whose entries merely have empty image tables is a cache with nothing to export: exit 0.
TEST_F(CliProcessTest, IndexThatReachesNoEntryIsAnError) {
    struct Case {
        const char* name;
        std::function<void(CacheWriter&)> index;
        const char* out;
        int exitCode;
    } cases[] = {
        {"terminator_only", [](CacheWriter& w) { w.SetIndex({RawSlot{}}); },
         "[ERROR] v3d.hdr's index holds no image.\r\n", 2},
        {"no_slots", [](CacheWriter& w) { w.SetIndex({}); },
         "[ERROR] v3d.hdr's index holds no image.\r\n", 2},
        {"index_position_0",
         [](CacheWriter& w) {
             w.SetIndex({RawSlot{w.AddInfo(WeaponInfo(0)), w.AddTable(0, 0, {}), 0}, RawSlot{}});
             kd::StoreU32(w.Hdr.data() + 8, 0);
         },
         "[ERROR] v3d.hdr's index holds no image.\r\n", 2},
        {"entries_with_empty_tables",
         [](CacheWriter& w) {
             const uint32_t info = w.AddInfo(WeaponInfo(0));
             w.SetIndex({{info, w.AddTable(0, 0, {}), 0}, {info, w.AddTable(3, 0, {}), 0}, {}});
         },
         "", 0},
    };
    for (const Case& c : cases) {
        CacheWriter w;
        c.index(w);
        WriteCache(game, {w.Hdr, w.Dat});
        std::FILE* out = std::tmpfile();
        std::ostringstream err;
        const int code = DravikCli({game.string(), exportDir}, dir.Path(), out, err);
        std::rewind(out);
        char buf[512] = {};
        const size_t n = std::fread(buf, 1, sizeof buf, out);
        std::fclose(out);
        EXPECT_EQ(code, c.exitCode) << c.name << err.str();
        EXPECT_EQ(std::string(buf, n), c.out) << c.name;
        EXPECT_FALSE(fs::exists(exportDir)) << c.name;
    }
}

// A run killed at any moment leaves under a final name only complete images: each .tga is
// exactly 18 + 4 x width x height bytes of its record.
TEST_F(CliProcessTest, KilledRunLeavesNoPartImage) {
    constexpr int kEntries = 12, kColumns = 4, kRows = 3;
    auto width = [](int column) { return 400 + 16 * column; };
    auto height = [](int row) { return 300 + 8 * row; };
    std::vector<CacheEntry> entries;
    for (int e = 0; e < kEntries; ++e) {
        CacheEntry entry{WeaponInfo(0), kColumns, kRows, {}, {}};
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kColumns; ++c) {
                std::vector<CachePixel> px(size_t(width(c) * height(r)), {32, uint8_t(1 + e)});
                entry.Cells.push_back(CacheImage::Encode(width(c), height(r), px));
            }
        entries.push_back(std::move(entry));
    }
    WriteCache(game, BuildCache(entries));

    const std::regex name(R"((\d{8})_(\d{4})_(\d{4})\.tga)");
    int interrupted = 0;
    const std::pair<int, std::chrono::milliseconds> kills[] = {
        {SIGKILL, 5ms},  {SIGTERM, 10ms}, {SIGKILL, 15ms}, {SIGTERM, 25ms},
        {SIGKILL, 40ms}, {SIGTERM, 60ms}, {SIGKILL, 100ms}};
    for (const auto& [sig, after] : kills) {
        fs::remove_all(exportDir);
        ChildOptions options;
        Child child({DRAVIK_CLI, "--log", log, game.string(), exportDir}, options);
        std::this_thread::sleep_for(after);
        child.Kill(sig);
        const std::optional<int> status = child.Wait(10s);
        ASSERT_TRUE(status);
        if (WIFSIGNALED(*status)) ++interrupted;
        if (!fs::exists(exportDir)) continue;
        for (const auto& file : fs::directory_iterator(exportDir)) {
            const std::string n = file.path().filename().string();
            std::smatch m;
            if (!std::regex_match(n, m, name)) {
                EXPECT_EQ(n.front(), '.') << "a visible file that is no image: " << n;
                continue;
            }
            const int row = std::stoi(m[2]), column = std::stoi(m[3]);
            EXPECT_EQ(file.file_size(), 18u + 4u * uint64_t(width(column) * height(row)))
                << n << " after " << after.count() << " ms";
        }
    }
    // A machine so fast that every run ended before its kill would have tested nothing.
    EXPECT_GT(interrupted, 0);
}

// dravik-cli speaks English under every locale: its help, messages and log read the same under
// English, Chinese and C.
TEST_F(CliProcessTest, OutputIsTheSameUnderEveryLocale) {
    std::vector<std::vector<std::string>> seen;
    for (const char* lang : {"C", "POSIX", "zh_CN.UTF-8", "en_US.UTF-8"}) {
        ChildOptions options;
        options.environment = {std::string("LANG=") + lang, "LC_ALL=", "LC_MESSAGES="};
        const ChildRun help = Run({"--help"}, options);
        const ChildRun bad = Run({"--bogus"}, options);
        const ChildRun run = Run({game.string(), exportDir}, options);
        ASSERT_TRUE(help.finished && bad.finished && run.finished);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // The summary's time and rate differ from run to run, never by locale.
        const std::string err = std::regex_replace(
            run.err, std::regex(R"( in [0-9.]+ s, [0-9]+ images/s)"), " in T s, R images/s");
        seen.push_back({help.out, bad.err, run.out, err});
    }
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_EQ(seen[i], seen[0]);
    EXPECT_NE(seen[0][1].find("unknown option '--bogus'"), std::string::npos) << seen[0][1];
}

}  // namespace
