// dravik-cli's threaded runs and what comes with them: the same files and log for any number
// of threads, PNG output, skipping what is there, the summary, the listing, and cancelling.
// These tests also run under ThreadSanitizer (the tsan preset).
#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"
#include "dravik/cli/cli.h"
#include "kd/le.h"
#include "tests/dravik/cli/cli_run.h"
#include "tests/support/child_process.h"
#include "tests/support/dravik_test_util.h"
#include "tests/support/png_reader.h"

using namespace fixture;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string LastLine(const std::string& text) {
    const size_t end = text.size() && text.back() == '\n' ? text.size() - 1 : text.size();
    const size_t start = text.rfind('\n', end ? end - 1 : 0);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

// Every file of a folder with its bytes.
std::map<std::string, std::vector<uint8_t>> Folder(const fs::path& dir) {
    std::map<std::string, std::vector<uint8_t>> files;
    if (!fs::exists(dir)) return files;
    for (const auto& f : fs::directory_iterator(dir))
        files[f.path().filename().string()] = kd::ReadWholeFile(f.path());
    return files;
}

CacheImage Gradient(int32_t w, int32_t h, int seed, std::optional<Palette565> own = {}) {
    std::vector<CachePixel> px(size_t(w * h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int v = x * 7 + y * 13 + seed;
            px[size_t(y * w + x)] = {uint8_t(v % 5 == 0   ? 0
                                             : v % 3 == 0 ? 1 + v % 31
                                                          : 32),
                                     uint8_t(v % 256)};
        }
    return CacheImage::Encode(w, h, px, own);
}

// A game whose entries take turns between a palette from the package, one that is no .pal
// file, one that is missing and images with their own; with rows that run past the image,
// negative sizes, images without pixels, empty cells, child entries, and a last record cut
// short by the end of v3d.dat. config.ini names a package that is not there.
struct MixedGame {
    TempDir dir;
    fs::path game = dir.Path() / "game";
    int images = 0;

    MixedGame(int entries = 24) {
        Palette565 own{};
        for (int i = 0; i < 256; ++i) own[size_t(i)] = uint16_t(i * 257);
        CacheImage runsOff;
        runsOff.Width = 2;
        runsOff.Height = 1;
        runsOff.Rows = {{0x8A, 1}};
        CacheImage negative;
        negative.Width = -3;
        negative.Height = 2;
        CacheImage empty;  // 0 x 0
        std::vector<CacheEntry> root;
        for (int e = 0; e < entries; ++e) {
            CacheEntry entry{WeaponInfo(e % 4), 3, 2, {}, {}};
            for (int c = 0; c < 6; ++c) {
                const int k = (e * 6 + c) % 11;
                if (k == 3)
                    entry.Cells.push_back(std::nullopt);
                else if (k == 5)
                    entry.Cells.push_back(runsOff);
                else if (k == 7 && e % 3 == 0)
                    entry.Cells.push_back(negative);
                else if (k == 9 && e % 5 == 0)
                    entry.Cells.push_back(empty);
                else
                    entry.Cells.push_back(Gradient(5 + (e * 3 + c) % 40, 4 + (e + c * 5) % 30,
                                                   e + c,
                                                   k % 2 ? std::optional(own) : std::nullopt));
                if (entry.Cells.back()) ++images;
            }
            if (e % 4 == 1) {
                entry.Children.push_back({WeaponInfo(1), 1, 1, {Gradient(9, 9, e)}, {}});
                ++images;
            }
            root.push_back(std::move(entry));
        }
        CacheFiles files = BuildCache(root);
        files.Dat.resize(files.Dat.size() - 3);  // the last record runs past the end
        WriteCache(game, files);
        std::vector<PalColour> colours(256);
        for (int i = 0; i < 256; ++i)
            colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
        WriteZipPackage(game / "mypal.wdf", {{"mypal/weapon/1.pal", BuildPal(colours)},
                                             {"mypal/weapon/2.pal", Bytes{'n', 'o', 'p', 'e'}}});
        const std::string ini = "[wdf]\nnum=2\nname0=mypal.wdf\nname1=absent.wdf\n";
        kd::WriteWholeFile(dir.Path() / "config.ini", std::vector<uint8_t>(ini.begin(), ini.end()));
    }
    CliRun Run(std::vector<std::string> args, const std::string& out) {
        args.push_back(game.string());
        args.push_back((dir.Path() / out).string());
        return RunCli(args, dir.Path());
    }
    fs::path Path(const std::string& name) const { return dir.Path() / name; }
};

// The errors and the packages make every kind of line; any number of threads gives the files
// and the log of one.
TEST(DravikJobs, SameFilesAndLogForEveryNumberOfThreads) {
    MixedGame g;
    for (const char* format : {"tga", "png"}) {
        std::string oneLog;
        std::map<std::string, std::vector<uint8_t>> oneFiles;
        for (const char* jobs : {"1", "2", "4"}) {
            const std::string out = std::string(format) + jobs;
            const CliRun r = g.Run(
                {"--jobs", jobs, "--format", format, "--log", g.Path(out + ".log").string()}, out);
            EXPECT_EQ(r.code, 2) << r.err;
            const std::string log = ReadText(g.Path(out + ".log"));
            const auto files = Folder(g.Path(out));
            if (oneLog.empty()) {
                oneLog = log;
                oneFiles = files;
                const auto lines = ReadLogLines(g.Path(out + ".log"));
                // Every kind of trouble is there, or the comparison proves little.
                for (const char* needle :
                     {"Open \"absent.wdf\" fails.", "is not a pal file.", "negative size",
                      "running past the image's end", "runs past the end of v3d.dat"})
                    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                            [&](const std::string& l) {
                                                return l.find(needle) != l.npos;
                                            }) > 0,
                              true)
                        << needle;
                EXPECT_GT(files.size(), 100u);
                continue;
            }
            EXPECT_EQ(log, oneLog) << format << " --jobs " << jobs;
            EXPECT_TRUE(files == oneFiles) << format << " --jobs " << jobs;
        }
    }
}

// A PNG holds the TGA's pixels, R G B A for B G R A; an image without pixels has no PNG and
// one error line where the TGA run has none.
TEST(DravikJobs, PngHoldsTheTgaPixels) {
    MixedGame g(12);
    const CliRun tga = g.Run({"--log", g.Path("tga.log").string()}, "tga");
    const CliRun png = g.Run({"--format", "png", "--log", g.Path("png.log").string()}, "png");
    const auto tgaFiles = Folder(g.Path("tga")), pngFiles = Folder(g.Path("png"));
    int compared = 0, withoutPixels = 0;
    for (const auto& [name, bytes] : tgaFiles) {
        const std::string pngName = name.substr(0, name.size() - 3) + "png";
        const int32_t w = kd::LoadU16(&bytes[12]), h = kd::LoadU16(&bytes[14]);
        if (w == 0 || h == 0) {
            EXPECT_EQ(pngFiles.count(pngName), 0u) << pngName;
            ++withoutPixels;
            continue;
        }
        ASSERT_EQ(pngFiles.count(pngName), 1u) << pngName;
        const Rgba image = DecodePng(pngFiles.at(pngName));
        ASSERT_EQ(image.width, w);
        ASSERT_EQ(image.height, h);
        ASSERT_EQ(bytes.size(), 18u + image.px.size());
        // The TGA's rows run top-down (descriptor bit 5).
        ASSERT_EQ(bytes[17] & 0x20, 0x20);
        for (size_t i = 0; i < image.px.size(); i += 4) {
            const uint8_t* t = &bytes[18 + i];
            ASSERT_EQ((std::array{image.px[i], image.px[i + 1], image.px[i + 2], image.px[i + 3]}),
                      (std::array{t[2], t[1], t[0], t[3]}))
                << name << " pixel " << i / 4;
        }
        ++compared;
    }
    EXPECT_GT(compared, 40);
    EXPECT_GT(withoutPixels, 0);
    EXPECT_EQ(pngFiles.size(), size_t(compared));

    // The PNG log names .png files and has one more error line per image without pixels.
    auto tgaLines = ReadLogLines(g.Path("tga.log")), pngLines = ReadLogLines(g.Path("png.log"));
    EXPECT_EQ(Matching(pngLines, "[ERROR]").size(),
              Matching(tgaLines, "[ERROR]").size() + size_t(withoutPixels));
    EXPECT_EQ(Matching(pngLines, "[ERROR] Image record at").size() -
                  Matching(tgaLines, "[ERROR] Image record at").size(),
              size_t(withoutPixels));
    for (std::string& l : tgaLines)
        if (l.rfind("[LOG] File:", 0) == 0) l.replace(l.size() - 4, 3, "png");
    std::erase_if(pngLines, [](const std::string& l) { return l.find("no PNG") != l.npos; });
    EXPECT_EQ(pngLines, tgaLines);
    EXPECT_EQ(tga.code, 2);
    EXPECT_EQ(png.code, 2);
}

// What --skip-existing leaves alone and what it writes again, counted in the summary.
TEST(DravikJobs, SkipExistingKeepsFilesOfTheRightSizeOnly) {
    MixedGame g(6);
    const CliRun first = g.Run({"--quiet"}, "out");
    const CliRun firstPng = g.Run({"--quiet", "--format", "png"}, "out");
    const auto written = Folder(g.Path("out"));
    const fs::path tga = g.Path("out") / "00000000_0000_0000.tga",
                   tgaOther = g.Path("out") / "00000000_0000_0001.tga",
                   png = g.Path("out") / "00000000_0000_0000.png",
                   pngOther = g.Path("out") / "00000000_0000_0001.png";
    ASSERT_TRUE(fs::exists(tga) && fs::exists(tgaOther) && fs::exists(png) && fs::exists(pngOther));
    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<std::string> args;
        fs::path file;
        bool kept;  // the changed bytes stay
    } cases[] = {
        {"tga_right_size_other_bytes",
         [&] {
             auto b = written.at(tga.filename().string());
             std::fill(b.begin() + 18, b.end(), uint8_t(7));
             kd::WriteWholeFile(tga, b);
         },
         {},
         tga,
         true},
        {"tga_wrong_size",
         [&] {
             auto b = written.at(tga.filename().string());
             b.push_back(0);
             kd::WriteWholeFile(tga, b);
         },
         {},
         tga,
         false},
        {"tga_empty", [&] { kd::WriteWholeFile(tga, std::vector<uint8_t>{}); }, {}, tga, false},
        // A PNG is judged by its header's width and height alone.
        {"png_of_the_right_size",
         [&] {
             auto b = written.at(png.filename().string());
             b.push_back(0);
             kd::WriteWholeFile(png, b);
         },
         {"--format", "png"},
         png,
         true},
        {"png_of_another_size",
         [&] { kd::WriteWholeFile(png, written.at(pngOther.filename().string())); },
         {"--format", "png"},
         png,
         false},
        {"png_empty",
         [&] { kd::WriteWholeFile(png, std::vector<uint8_t>{}); },
         {"--format", "png"},
         png,
         false},
    };
    const std::regex summary(R"(Exported (\d+) images \((\d+) skipped, (\d+) errors\) in )"
                             R"([0-9.]+ s, [0-9]+ images/s)");
    for (Case& c : cases) {
        c.change();
        const auto changed = kd::ReadWholeFile(c.file);
        c.args.push_back("--skip-existing");
        c.args.push_back("--quiet");
        const CliRun r = g.Run(c.args, "out");
        EXPECT_EQ(r.code, 2) << c.name;
        EXPECT_EQ(kd::ReadWholeFile(c.file) == changed, c.kept) << c.name;
        if (!c.kept) {
            EXPECT_EQ(kd::ReadWholeFile(c.file), written.at(c.file.filename().string()));
        }
        // Every other file was there already: one written at most, the rest skipped.
        std::smatch m;
        const std::string last = LastLine(r.err);
        ASSERT_TRUE(std::regex_match(last, m, summary)) << last;
        const std::string ext = c.file.extension().string();
        size_t files = 0;
        for (const auto& [name, bytes] : Folder(g.Path("out")))
            files += name.ends_with(ext) ? 1 : 0;
        EXPECT_EQ(std::stoi(m[1]), c.kept ? 0 : 1) << c.name;
        EXPECT_EQ(size_t(std::stoi(m[1]) + std::stoi(m[2])), files) << c.name;
        kd::WriteWholeFile(c.file, written.at(c.file.filename().string()));
    }
    EXPECT_EQ(first.code, 2);
    EXPECT_EQ(firstPng.code, 2);
}

// The summary is the last line of standard error and counts what the log shows.
TEST(DravikJobs, SummaryCountsTheRun) {
    MixedGame g(8);
    const CliRun r = g.Run({"--jobs", "2"}, "out");
    const auto lines = SplitLines(r.out);
    const size_t errors = Matching(lines, "[ERROR]").size();
    const size_t files = Folder(g.Path("out")).size();
    EXPECT_EQ(LastLine(r.err).rfind("Exported " + std::to_string(files) + " images (0 skipped, " +
                                        std::to_string(errors) + " errors) in ",
                                    0),
              0u)
        << r.err;
    EXPECT_EQ(r.err.find('\r'), std::string::npos);  // not a terminal: plain lines only
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);

    // --quiet drops the log on standard output, never the summary.
    const CliRun quiet = g.Run({"--quiet"}, "quiet");
    EXPECT_TRUE(quiet.out.empty());
    const std::string counts = LastLine(r.err).substr(0, LastLine(r.err).find(" in "));
    EXPECT_EQ(LastLine(quiet.err).rfind(counts + " in ", 0), 0u) << quiet.err;
}

// The listing names the images a run logs, with their sizes, palettes and records.
TEST(DravikJobs, ListAgreesWithTheLogOfARun) {
    MixedGame g(10);
    const CliRun run = g.Run({"--jobs", "1"}, "out");
    const CliRun list = RunCli({"--list", g.game.string()}, g.dir.Path());
    EXPECT_EQ(list.code, 2) << list.err;
    EXPECT_FALSE(fs::exists(g.Path("game") / "out"));
    // The run's File and KeyX lines, for the images whose record could be read.
    std::vector<std::string> fromRun, fromList;
    const auto lines = SplitLines(run.out);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].rfind("[LOG] File:", 0) == 0 && lines[i + 1].rfind("[LOG] KeyX:", 0) == 0)
            fromRun.push_back(lines[i].substr(12, 22) + " " + lines[i + 1].substr(6));
    std::map<std::string, int> palettes;
    for (const std::string& l : SplitLines(list.out)) {
        const auto j = nlohmann::json::parse(l);
        char text[160];
        std::snprintf(text, sizeof text, "%s KeyX:%d, KeyY:%d, Width:%d, Height:%d",
                      j["file"].get<std::string>().c_str(), j["keyX"].get<int>(),
                      j["keyY"].get<int>(), j["width"].get<int>(), j["height"].get<int>());
        fromList.push_back(text);
        EXPECT_EQ(j["file"].get<std::string>(),
                  dravik::Format("%.8d_%.4d_%.4d.tga", j["seq"].get<int>(), j["row"].get<int>(),
                                 j["col"].get<int>()));
        ++palettes[j["palette"].get<std::string>()];
        EXPECT_GE(j["offset"].get<int64_t>(), 8);  // behind v3d.dat's header
    }
    EXPECT_EQ(fromList, fromRun);
    EXPECT_GT(palettes["own"], 0);
    EXPECT_GT(palettes["package"], 0);
    EXPECT_GT(palettes["none"], 0);
    // The walk's error lines, and the record cut short, are in the listing's log.
    EXPECT_NE(list.err.find("[ERROR] Open \"absent.wdf\" fails."), std::string::npos);
    EXPECT_NE(list.err.find("runs past the end of v3d.dat."), std::string::npos);
}

// A signal cancels a run: complete files only, the log a beginning of the one-thread log with
// one "Cancelled." line after it, status 130.
TEST(DravikJobs, SignalCancelsTheRun) {
    TempDir dir;
    const fs::path game = dir.Path() / "game";
    std::vector<CacheEntry> entries;
    for (int e = 0; e < 60; ++e) {
        CacheEntry entry{WeaponInfo(0), 4, 4, {}, {}};
        for (int c = 0; c < 16; ++c) entry.Cells.push_back(Gradient(300 + c, 200 + e, e + c));
        entries.push_back(std::move(entry));
    }
    WriteCache(game, BuildCache(entries));
    const fs::path full = dir.Path() / "full.log";
    ASSERT_EQ(RunCli({"--jobs", "1", "--quiet", "--log", full.string(), game.string(),
                      (dir.Path() / "full").string()},
                     dir.Path())
                  .code,
              2);  // mypal.wdf is missing
    const std::string fullLog = ReadText(full);
    fs::remove_all(dir.Path() / "full");

    int cancelled = 0;
    for (const auto after : {0ms, 5ms, 20ms, 50ms}) {
        for (const int sig : {SIGINT, SIGTERM}) {
            const fs::path out = dir.Path() / "out", log = dir.Path() / "run.log";
            fs::remove_all(out);
            fs::remove(log);
            ChildOptions options;
            options.stderrPath = (dir.Path() / "err.txt").string();
            Child child(
                {DRAVIK_CLI, "--jobs", "2", "--log", log.string(), game.string(), out.string()},
                options);
            // Signalled once the run has begun: before the handlers are set, a signal would
            // end the process as it ends any other.
            for (const auto end = std::chrono::steady_clock::now() + 10s;
                 (!fs::exists(log) || fs::file_size(log) == 0) &&
                 std::chrono::steady_clock::now() < end;)
                std::this_thread::sleep_for(1ms);
            std::this_thread::sleep_for(after);
            const auto sent = std::chrono::steady_clock::now();
            child.Kill(sig);
            const std::optional<int> status = child.Wait(10s);
            ASSERT_TRUE(status);
            ASSERT_TRUE(WIFEXITED(*status))
                << "signal " << WTERMSIG(*status) << " after " << after.count();
            const std::string text = ReadText(log);
            const auto lines = ReadLogLines(log);
            if (WEXITSTATUS(*status) != 130) {  // ended before the signal came
                EXPECT_EQ(text, fullLog);
                continue;
            }
            ++cancelled;
            EXPECT_LT(std::chrono::steady_clock::now() - sent, 1s);
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines.back(), "[LOG] Cancelled.");
            EXPECT_EQ(std::count(lines.begin(), lines.end(), "[LOG] Cancelled."), 1);
            const std::string before = text.substr(0, text.size() - 18);
            EXPECT_EQ(fullLog.compare(0, before.size(), before), 0) << "not a beginning";
            const std::string err = ReadText(options.stderrPath);
            EXPECT_NE(err.find("cancelled"), std::string::npos) << err;
            EXPECT_EQ(LastLine(err).rfind("Exported ", 0), 0u) << err;
            // Every file under an image name is complete; nothing else is visible.
            if (!fs::exists(out)) continue;
            for (const auto& f : fs::directory_iterator(out)) {
                const std::string n = f.path().filename().string();
                ASSERT_EQ(n.size(), 22u) << n;
                const int c = std::stoi(n.substr(14, 4)) + 4 * std::stoi(n.substr(9, 4));
                const auto bytes = kd::ReadWholeFile(f.path());
                ASSERT_GE(bytes.size(), 18u);
                EXPECT_EQ(bytes.size(),
                          18u + 4u * size_t(kd::LoadU16(&bytes[12])) * kd::LoadU16(&bytes[14]));
                EXPECT_EQ(kd::LoadU16(&bytes[12]), 300 + c) << n;
            }
        }
    }
    // A machine so fast that every run ended before its signal would have tested nothing.
    EXPECT_GT(cancelled, 0);
}

}  // namespace
