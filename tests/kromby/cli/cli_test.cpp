/*
 * Drives kromby-cli in this process, through Cli or KrombyCli with string streams, for save,
 * export, info, help and version. It checks that every error reaches the error stream with exit
 * code 1, that special files are refused without blocking, and that a failing output stream is
 * reported. Exports run in forked children that are stopped by a per-file size limit or a signal,
 * and must leave only complete images. A locale fixture sets LC_ALL, LC_MESSAGES and LANG to
 * choose English or the table's own message text, and restores them afterwards.
 */
#include "kromby/cli/cli.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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
    // Each test gets a two-direction sprite of one 1 × 1 frame per direction in hero.was, and the
    // scheme file black.wsln.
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
    // Only the 512 bytes from offset 16, the palette region as the test name has it, may change,
    // and black.wsln zeroes them. Every frame byte must match the input.
    std::fill(expected.begin() + 16, expected.begin() + 16 + 512, 0);
    EXPECT_EQ(out, expected);
}

// Without --out the images go beside the sprite, named base, direction digit, then three frame
// digits: hero1000 is direction 1, frame 0.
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

// Each case, from a missing command to an unreadable scheme, must exit with 1 and put its message
// on the error stream.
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
    // The bad scheme is refused before any frame is written, so no image may appear beside the
    // sprite.
    EXPECT_FALSE(fs::exists(dir.Path() / "hero0000.tga"));  // a refused scheme writes nothing
}

TEST(KrombyCliHelp, HelpAndVersionSucceed) {
    EXPECT_EQ(Cli({"--help"}).code, 0);
    EXPECT_NE(Cli({"--version"}).out.find("kromby-cli 2.0"), std::string::npos);
}

// Reading /dev/zero never ends, and opening a FIFO with no writer blocks. Each case must therefore
// be refused from its file type, within a second. A directory is refused with its path in the
// message.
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

// Writes to /dev/full fail, so the stream goes bad. KrombyCli must notice this, name standard
// output and return 1, instead of reporting success.
TEST_F(KrombyCliTest, OutputThatCannotBeWrittenIsAFailure) {
    std::ofstream full("/dev/full");
    std::ostringstream err;
    EXPECT_EQ(KrombyCli({"info", dir / "hero.was"}, full, err), 1);
    EXPECT_NE(err.str().find("standard output"), std::string::npos) << err.str();
}

// A sprite whose export takes long enough to be interrupted: 8 × 6 frames on a 300 × 300 canvas.
Bytes LargeSprite() {
    // Every image holds the whole 300 × 300 canvas, so 48 of them take long enough for a signal to
    // land mid-export.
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
    // An exact size rules out a truncated image, and the extension check rules out any leftover of
    // another kind, such as a partly written file under another name.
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
    // Both output streams are discarded in the child. `interrupt` gets the child's pid, and
    // fileLimit is handed on to ForkAndWait.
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
    // An image is an 18-byte header plus 4 bytes per pixel: 18 + 360000 = 360018 bytes, so the
    // limit below is 180009.
    const size_t image = 18 + 300 * 300 * 4;

    // A disk that fills up half way through each image (the limit is per file).
    const int full = RunChild(
        {"export", dir / "big.was"}, [](pid_t) {}, image / 2);
    // The child must end by exiting with 1, not by a signal, when an image cannot be written
    // whole.
    EXPECT_TRUE(WIFEXITED(full) && WEXITSTATUS(full) == 1) << full;
    ExpectOnlyCompleteImages(dir.Path(), image);

    // For each signal and delay, images from the previous run are removed first, so only this
    // run's files are judged. The wait status is ignored because the signal may land before,
    // during or after the export.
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

// Messages follow the locale: English under an English one, the table's own text under every
// other. The usage reads the same everywhere.
class CliLocaleTest : public KrombyCliTest {
  protected:
    // Records only the locale variables that are set, so TearDown can unset all three and put back
    // exactly those.
    void SetUp() override {
        KrombyCliTest::SetUp();
        for (const char* name : kNames)
            if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
    }
    void TearDown() override {
        for (const char* name : kNames) ::unsetenv(name);
        for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
    }
    // LC_ALL and LC_MESSAGES are cleared so LANG alone decides.
    static void UseLocale(const char* lang) {
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("LANG", lang, 1);
    }
    static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::vector<std::pair<std::string, std::string>> saved_;
};

// The 600 'X' bytes fail the signature check. The usage text is captured once under "C" and must
// read the same under every locale.
TEST_F(CliLocaleTest, MessagesAreEnglishOnlyUnderAnEnglishLocale) {
    const std::string junk = dir / "junk.was";
    kd::WriteWholeFile(kd::PathFromUtf8(junk), Bytes(600, 'X'));
    UseLocale("C");
    const std::string usage = Cli({"--help"}).out;
    const struct {
        const char* lang;
        const char* message;
    } cases[] = {
        {"en_US.UTF-8", "Wrong file signature!"},
        {"en_GB.UTF-8", "Wrong file signature!"},
        {"C", "错误的文件标识！"},
        {"POSIX", "错误的文件标识！"},
        {"zh_CN.UTF-8", "错误的文件标识！"},
        {"de_DE.UTF-8", "错误的文件标识！"},
    };
    for (const auto& c : cases) {
        UseLocale(c.lang);
        const CliRun info = Cli({"info", junk});
        EXPECT_EQ(info.code, 1);
        EXPECT_EQ(info.err, std::string("kromby-cli: ") + c.message + "\n") << c.lang;
        // a batch names the file before the message
        const CliRun batch = Cli({"export", junk, dir / "hero.was"});
        EXPECT_EQ(batch.code, 1);
        EXPECT_EQ(batch.err, "kromby-cli: " + junk + ": " + c.message + "\n") << c.lang;
        // texts that are English already stay as they are
        EXPECT_EQ(Cli({"play"}).err, "kromby-cli: unknown command 'play'\n" + usage) << c.lang;
        EXPECT_EQ(Cli({"--help"}).out, usage) << c.lang;
    }
    // LC_ALL, then LC_MESSAGES, outrank LANG, as in the C library.
    UseLocale("en_US.UTF-8");
    ::setenv("LC_ALL", "C", 1);
    // Under LANG=en_US.UTF-8, LC_ALL=C chooses the table text. After LC_ALL is removed,
    // LC_MESSAGES=zh_CN.UTF-8 still overrides LANG.
    EXPECT_EQ(Cli({"info", junk}).err, "kromby-cli: 错误的文件标识！\n");
    ::unsetenv("LC_ALL");
    ::setenv("LC_MESSAGES", "zh_CN.UTF-8", 1);
    EXPECT_EQ(Cli({"info", junk}).err, "kromby-cli: 错误的文件标识！\n");
}

}  // namespace
