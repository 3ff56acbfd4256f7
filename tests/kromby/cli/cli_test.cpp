#include "kromby/cli/cli.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "kd/file_io.h"
#include "kromby/scheme/scheme_file.h"
#include "tests/kromby/cli/cli_run.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

class KrombyCliTest : public testing::Test {
  protected:
    void SetUp() override {
        Sprite s;
        s.Header.Directions = 2;
        s.Header.FramesPerDirection = 1;
        s.Palette = DistinctPalette();
        for (int i = 0; i < 2; ++i)
            s.Frames.push_back(Frame::Encode(0, 0, 1, 1, std::vector{Px(32, 9)}));
        sprite = s.Build();
        kd::WriteWholeFile(dir.Path() / "hero.was", sprite);
        WriteSchemeFile(dir / "black.wsln", {{0, 255, DyeMatrix{}}});
    }
    TempDir dir;
    Bytes sprite;
};

TEST_F(KrombyCliTest, SaveAppliesTheSchemeToThePaletteOnly) {
    const CliRun r =
        Cli({"save", dir / "hero.was", dir / "out.was", "--scheme", dir / "black.wsln"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Bytes out = kd::ReadWholeFile(dir.Path() / "out.was");
    Bytes expected = sprite;
    std::fill(expected.begin() + 16, expected.begin() + 16 + 512, 0);
    EXPECT_EQ(out, expected);
}

TEST_F(KrombyCliTest, ExportWritesEveryFrameBesideTheSprite) {
    const CliRun r = Cli({"export", dir / "hero.was"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(dir.Path() / "hero0000.tga"));
    EXPECT_TRUE(fs::exists(dir.Path() / "hero1000.tga"));
}

TEST_F(KrombyCliTest, InfoListsTheFrames) {
    const CliRun r = Cli({"info", dir / "hero.was"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("Directions:  2"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("    1    1    0       1       1"), std::string::npos) << r.out;
}

TEST_F(KrombyCliTest, ErrorsGoToStandardErrorWithExitCodeOne) {
    kd::WriteWholeFile(dir.Path() / "bad.wsln", Bytes{'n', 'o', 'p', 'e', 0, 0, 0, 0});
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{}, "no command"},
        {{"paint", dir / "hero.was"}, "unknown command"},
        {{"save", dir / "hero.was"}, "FILE and OUT"},
        {{"export", dir / "hero.was", "--scheme"}, "--scheme needs"},
        {{"export", dir / "missing.was"}, "missing.was"},
        {{"export", dir / "hero.was", "--scheme", dir / "bad.wsln"}, "这不是有效的配色方案！"},
    };
    for (const auto& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / "hero0000.tga"));  // a refused scheme writes nothing
}

TEST(KrombyCliHelp, HelpAndVersionSucceed) {
    EXPECT_EQ(Cli({"--help"}).code, 0);
    EXPECT_NE(Cli({"--version"}).out.find("kromby-cli 2.0"), std::string::npos);
}

TEST_F(KrombyCliTest, RefusesWhatIsNotASpriteFileAtOnce) {
    ASSERT_EQ(mkfifo((dir.Path() / "pipe.was").c_str(), 0600), 0);
    const struct {
        std::string file, message;
    } cases[] = {
        {"/dev/zero", "not a regular file"},
        {dir / "pipe.was", "not a regular file"},
        {dir.Path().string(), dir.Path().string()},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const CliRun r = Cli({"info", c.file});
        EXPECT_EQ(r.code, 1) << c.file;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << c.file;
    }
}

TEST_F(KrombyCliTest, OutputThatCannotBeWrittenIsAFailure) {
    std::ofstream full("/dev/full");
    std::ostringstream err;
    EXPECT_EQ(KrombyCli({"info", dir / "hero.was"}, full, err), 1);
    EXPECT_NE(err.str().find("standard output"), std::string::npos) << err.str();
}

// A sprite whose export takes long enough to be interrupted: 8 × 6 frames on a 300 × 300 canvas.
Bytes LargeSprite() {
    Sprite s;
    s.Header.Directions = 8;
    s.Header.FramesPerDirection = 6;
    s.Header.Width = s.Header.Height = 300;
    s.Palette = DistinctPalette();
    for (int i = 0; i < 48; ++i)
        s.Frames.push_back(Frame::Encode(0, 0, 1, 1, std::vector{Px(32, i)}));
    return s.Build();
}

// Every image file in `dir` is whole (the canvas's pixels after the header), and nothing but
// the sprite and images is there.
void ExpectOnlyCompleteImages(const fs::path& dir, size_t bytes) {
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name == "big.was") continue;
        EXPECT_EQ(entry.path().extension(), ".tga") << name;
        EXPECT_EQ(fs::file_size(entry.path()), bytes) << name;
    }
}

// Runs the tool in a child process that `interrupt` may stop; returns its wait status.
template <typename F>
int RunChild(const std::vector<std::string>& args, F&& interrupt,
             std::optional<rlim_t> fileLimit = {}) {
    return ForkAndWait(
        [&] {
            std::ostringstream out, err;
            return KrombyCli(args, out, err);
        },
        interrupt, fileLimit);
}

TEST(KrombyCliExport, NoFailureOrKillLeavesACutShortImage) {
    TempDir dir;
    kd::WriteWholeFile(dir.Path() / "big.was", LargeSprite());
    const size_t image = 18 + 300 * 300 * 4;

    // A disk that fills up half way through each image (the limit is per file).
    const int full = RunChild(
        {"export", dir / "big.was"}, [](pid_t) {}, image / 2);
    EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1) << full;
    ExpectOnlyCompleteImages(dir.Path(), image);

    for (const int signal : {SIGKILL, SIGTERM}) {
        for (const int delayMs : {2, 9, 25}) {
            for (const auto& entry : fs::directory_iterator(dir.Path()))
                if (entry.path().extension() == ".tga") fs::remove(entry.path());
            RunChild({"export", dir / "big.was"}, [&](pid_t pid) {
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                kill(pid, signal);
            });
            ExpectOnlyCompleteImages(dir.Path(), image);
        }
    }
}

}  // namespace
