/*
 * Runs DravikCli inside this process through RunCli and checks its exit code, standard output,
 * standard error, log file and export folder. SetUp builds the same small game folder for every
 * test: a cache with one entry and a palette package. Each test then changes the arguments or adds
 * a configuration file. The expected codes are 0 for a clean run, 2 when error lines were logged
 * and 1 when the run cannot start.
 */
#include "dravik/cli/cli.h"

#include <gtest/gtest.h>

#include <sstream>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"
#include "tests/dravik/cli/cli_run.h"
#include "tests/support/dravik_test_util.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

class DravikCliTest : public testing::Test {
  protected:
    // One WeaponInfo(2) entry laid out 2 by 1 with the same 1x1 image in both cells, plus
    // mypal.wdf giving weapon 2 a palette whose second color is red, so a clean run writes exactly
    // two images.
    void SetUp() override {
        CacheImage bare;
        bare.Width = bare.Height = 1;
        bare.Rows = {{0x81, 1}};
        WriteCache(game, BuildCache({{WeaponInfo(2), 2, 1, {bare, bare}, {}}}));
        WriteZipPackage(game / "mypal.wdf", {{"mypal/weapon/2.pal", BuildPal({{}, {255, 0, 0}})}});
    }
    // The temp folder is passed as the program directory, so a config.ini written into dir.Path()
    // is the one found beside the program.
    CliRun Cli(std::vector<std::string> args) { return RunCli(args, dir.Path()); }
    void WriteConfig(const fs::path& at, const std::string& text) {
        kd::WriteWholeFile(at, std::vector<uint8_t>(text.begin(), text.end()));
    }
    TempDir dir;
    fs::path game = dir.Path() / "game";
    std::string exportDir = (dir.Path() / "export").string();
};

// The closing "/" on the game folder must still reach the cache. Each image logs two CRLF-ended
// lines: its file name, then its key and size.
TEST_F(DravikCliTest, CleanRunLogsToStandardOutputAndExitsZero) {
    const CliRun r = Cli({game.string() + "/", exportDir});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(
        r.out,
        "[LOG] File:\"00000000_0000_0000.tga\"\r\n[LOG] KeyX:0, KeyY:0, Width:1, Height:1\r\n"
        "[LOG] File:\"00000000_0000_0001.tga\"\r\n[LOG] KeyX:0, KeyY:0, Width:1, Height:1\r\n");
    // Skipping the 18-byte TGA header leaves the single pixel's 4 bytes.
    const auto tga = kd::ReadWholeFile(fs::path(exportDir) / "00000000_0000_0001.tga");
    EXPECT_EQ(std::vector<uint8_t>(tga.begin() + 18, tga.end()),
              (std::vector<uint8_t>{248, 0, 0, 255}));
}

// The second package listed does not exist. Its failed open is the only error line, and it goes to
// run.log, so standard output stays empty. Both images are still written, and the summary on
// standard error counts the error.
TEST_F(DravikCliTest, ErrorLinesGiveExitTwoAndASummary) {
    WriteConfig(dir.Path() / "other.ini", "[wdf]\nnum=2\nname0=mypal.wdf\nname1=absent.wdf\n");
    const CliRun r = Cli({"--config", (dir.Path() / "other.ini").string(), "--log",
                          (dir.Path() / "run.log").string(), game.string(), exportDir});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find("2 images written, 1 error lines logged"), std::string::npos) << r.err;
    EXPECT_EQ(Matching(ReadLogLines(dir.Path() / "run.log"), "[ERROR]"),
              std::vector<std::string>{"[ERROR] Open \"absent.wdf\" fails."});
}

// A config.ini beside the program replaces the default package list, so its only package, which is
// absent, gives the error line and exit 2.
TEST_F(DravikCliTest, ConfigBesideTheProgramIsTheDefault) {
    WriteConfig(dir.Path() / "config.ini", "[wdf]\nnum=1\nname0=elsewhere.wdf\n");
    const CliRun r = Cli({game.string(), exportDir});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("[ERROR] Open \"elsewhere.wdf\" fails.\r\n"), std::string::npos) << r.out;
}

TEST_F(DravikCliTest, MissingCacheIsAnErrorLineNamingTheIndexPath) {
    const CliRun r = Cli({(dir.Path() / "nowhere").string(), exportDir});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.out.find("[ERROR] Open \"" + (dir.Path() / "nowhere/v3d_cache/v3d.hdr").string() +
                         "\" fails."),
              std::string::npos)
        << r.out;
}

// Each case fails before anything starts: no argument, one or three paths, --config with no value,
// an unknown option, an empty game or export path, or a log in a folder that does not exist.
TEST_F(DravikCliTest, RunsThatCannotStartExitOne) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"only-one"},
        {"a", "b", "c"},
        {"--config"},
        {"--bogus", "a", "b"},
        {"", "b"},
        {"a", ""},
        {"--log", (dir.Path() / "no/such/dir/log.txt").string(), "a", "b"},
    };
    for (const auto& args : cases) {
        const CliRun r = Cli(args);
        EXPECT_EQ(r.code, 1) << testing::PrintToString(args);
        EXPECT_FALSE(r.err.empty()) << testing::PrintToString(args);
        EXPECT_TRUE(r.out.empty()) << testing::PrintToString(args);
    }
    EXPECT_FALSE(fs::exists(exportDir));
}

}  // namespace
