// kromby-cli export in its other formats and sizes, each file read back by an independent
// decoder and compared with the TGA export of the same sprite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

#include "kd/file_io.h"
#include "kromby/cli/cli.h"
#include "tests/kromby/cli/cli_run.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/support/gif_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Reads the little-endian width at bytes 12–13 and height at 14–15, then 4-byte pixels from offset
// 18. Rows are stored bottom-up, so row y comes from row height-1-y, and each B, G, R, A pixel is
// reordered to R, G, B, A. For a 2 × 2 image, pixel (1, 0) is read from offset 18 + (1·2 + 1)·4 =
// 30.
Rgba ReadTga(const fs::path& path) {
    const Bytes b = kd::ReadWholeFile(path);
    Rgba img{b[12] | b[13] << 8, b[14] | b[15] << 8, {}};
    img.px.resize(size_t(img.width) * img.height * 4);
    for (int32_t y = 0; y < img.height; ++y)
        for (int32_t x = 0; x < img.width; ++x) {
            const uint8_t* p = &b[18 + size_t((img.height - 1 - y) * img.width + x) * 4];
            uint8_t* q = &img.px[size_t(y * img.width + x) * 4];
            q[0] = p[2], q[1] = p[1], q[2] = p[0], q[3] = p[3];
        }
    return img;
}

Rgba ReadPng(const fs::path& path) {
    return DecodePng(kd::ReadWholeFile(path));
}

// Every pixel of `got` is the pixel of `want` enlarged `scale` times.
void ExpectScaled(const Rgba& got, const Rgba& want, int scale, const std::string& what) {
    ASSERT_EQ(got.width, want.width * scale) << what;
    ASSERT_EQ(got.height, want.height * scale) << what;
    for (int32_t y = 0; y < got.height; ++y)
        for (int32_t x = 0; x < got.width; ++x)
            ASSERT_EQ(0, std::memcmp(got.At(x, y), want.At(x / scale, y / scale), 4))
                << what << " at " << x << "," << y;
}

class ExportFormats : public testing::Test {
  protected:
    // The TGA export made here, hero0000, hero0001, hero1000 and hero1001, is the picture every
    // other format is measured against.
    void SetUp() override {
        kd::WriteWholeFile(dir.Path() / "hero.was", TwoByTwoSprite());
        ASSERT_EQ(Cli({"export", dir / "hero.was"}).code, 0);  // the reference: TGA beside it
    }
    TempDir dir;
};

// The "new/nested" directories do not exist beforehand, so export must create them. Exactly four
// files, one per frame, may end up there.
TEST_F(ExportFormats, EveryFormatAndScaleShowsTheTgaPictures) {
    struct Case {
        const char* format;
        int scale;
    } cases[] = {{"tga", 1}, {"tga", 3}, {"png", 1}, {"png", 2}, {"png", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " x" + std::to_string(c.scale));
        const std::string out =
            dir / ("new/nested/" + std::string(c.format) + std::to_string(c.scale));
        const CliRun r = Cli({"export", dir / "hero.was", "--out", out, "--format", c.format,
                              "--scale", std::to_string(c.scale)});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(out + "/hero0000." + c.format), std::string::npos) << r.out;
        for (const char* name : {"hero0000", "hero0001", "hero1000", "hero1001"}) {
            const Rgba want = ReadTga(dir.Path() / (std::string(name) + ".tga"));
            const fs::path path = fs::path(out) / (std::string(name) + "." + c.format);
            ExpectScaled(std::string(c.format) == "png" ? ReadPng(path) : ReadTga(path), want,
                         c.scale, name);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 4);
    }
}

// The GIF picture of a TGA frame: its colour where alpha is 128 or more, clear elsewhere.
Rgba GifPicture(const Rgba& tga) {
    Rgba out = tga;
    for (size_t i = 0; i < out.px.size(); i += 4)
        if (out.px[i + 3] >= 128)
            out.px[i + 3] = 255;
        else
            std::memset(&out.px[i], 0, 4);
    return out;
}

// A decoded GIF frame as R, G, B, A rows.
Rgba FromGif(const fixture::gif::Shown& shown, int32_t width, int32_t height) {
    Rgba out{width, height, {}};
    for (const fixture::gif::Rgba& p : shown.pixels)
        out.px.insert(out.px.end(), {p.r, p.g, p.b, p.a});
    return out;
}

// --delay is passed only when it is not 100, so the 100 ms cases check the default. Each direction
// becomes one file, hero-0 and hero-1.
TEST_F(ExportFormats, AnAnimationPerDirectionShowsItsTgaFramesInTurn) {
    struct Case {
        const char* format;
        int scale;
        int delayMs;
    } cases[] = {{"apng", 1, 100}, {"apng", 2, 80}, {"gif", 1, 100}, {"gif", 3, 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " x" + std::to_string(c.scale) + ", " +
                     std::to_string(c.delayMs) + " ms");
        const bool gif = std::string(c.format) == "gif";
        const std::string out = dir / (std::string(c.format) + "/" + std::to_string(c.scale));
        std::vector<std::string> args = {"export",  dir / "hero.was",        "--format", c.format,
                                         "--scale", std::to_string(c.scale), "--out",    out};
        if (c.delayMs != 100) args.insert(args.end(), {"--delay", std::to_string(c.delayMs)});
        const CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        const std::string extension = gif ? ".gif" : ".png";
        EXPECT_NE(r.out.find(out + "/hero-0" + extension), std::string::npos) << r.out;
        for (const char* d : {"0", "1"}) {
            const Bytes file =
                kd::ReadWholeFile(fs::path(out) / ("hero-" + std::string(d) + extension));
            for (int f = 0; f < 2; ++f) {
                const std::string name = "hero" + std::string(d) + "00" + std::to_string(f);
                const Rgba want = ReadTga(dir.Path() / (name + ".tga"));
                if (gif) {
                    const fixture::gif::Decoded g = fixture::gif::Decode(file);
                    EXPECT_EQ(g.loopCount, 0);
                    // The frame shown at f × delay, in hundredths.
                    size_t shown = 0;
                    // GIF delays are hundredths, hence × 10. This walks the frames' end times and
                    // picks the first one ending after f × delay, or the last frame. With 80 ms,
                    // frames end at 80 and 160, so f = 1 (80 ms) shows frame 1. Both animations
                    // must loop forever (count 0) and last two delays in all.
                    for (int end = 0; shown + 1 < g.frames.size(); ++shown)
                        if ((end += g.frames[shown].delay * 10) > f * c.delayMs) break;
                    int total = 0;
                    for (const auto& frame : g.frames) total += frame.delay * 10;
                    EXPECT_EQ(total, 2 * c.delayMs) << d;
                    ExpectScaled(FromGif(g.frames[shown], g.width, g.height), GifPicture(want),
                                 c.scale, name);
                } else {
                    const Apng apng = DecodeApng(file);
                    EXPECT_EQ(apng.plays, 0u);
                    double total = 0;
                    for (const ApngFrame& frame : apng.frames) total += frame.delayMs;
                    EXPECT_EQ(total, 2 * c.delayMs) << d;
                    ExpectScaled(ShownAt(apng, f * c.delayMs).shown, want, c.scale, name);
                    // The still image, which players without animation show, must be the first
                    // frame.
                    if (f == 0) ExpectScaled(apng.still, want, c.scale, name + " (still)");
                }
            }
        }
        // Only the two direction files may be written; no per-frame images.
        EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 2);
    }
}

// Each of the 256 pixels uses its own palette index. The GIF must stay fully opaque, and the worst
// RGB distance from the TGA must be above 0 but at most 24.
TEST(ExportGif, EveryPaletteEntryInUseIsReducedTo255NearColours) {
    TempDir dir;
    Sprite s;
    s.Header.Directions = s.Header.FramesPerDirection = 1;
    s.Header.Width = s.Header.Height = 16;
    s.Palette = DistinctPalette();
    std::vector<WasPixel> px;
    for (int i = 0; i < 256; ++i) px.push_back(Px(32, i));  // 256 opaque colours
    s.Frames.push_back(Frame::Encode(0, 0, 16, 16, px));
    kd::WriteWholeFile(dir.Path() / "all.was", s.Build());
    ASSERT_EQ(Cli({"export", dir / "all.was"}).code, 0);
    ASSERT_EQ(Cli({"export", dir / "all.was", "--format", "gif"}).code, 0);
    const Rgba want = ReadTga(dir.Path() / "all0000.tga");
    const fixture::gif::Decoded g =
        fixture::gif::Decode(kd::ReadWholeFile(dir.Path() / "all-0.gif"));
    ASSERT_EQ(g.frames.size(), 1u);
    const Rgba got = FromGif(g.frames[0], g.width, g.height);
    ASSERT_EQ(got.px.size(), want.px.size());
    double worst = 0;
    for (size_t i = 0; i < got.px.size(); i += 4) {
        EXPECT_EQ(got.px[i + 3], 255);
        double d2 = 0;
        for (size_t k = 0; k < 3; ++k) d2 += std::pow(double(got.px[i + k]) - want.px[i + k], 2);
        worst = std::max(worst, std::sqrt(d2));
    }
    EXPECT_GT(worst, 0);   // 256 colours cannot all be kept
    EXPECT_LE(worst, 24);  // but none goes far
}

TEST(ExportLoneFrame, EveryFormatUsesTheFramesOwnSize) {
    TempDir dir;
    Sprite s;
    s.Header.Directions = s.Header.FramesPerDirection = 1;
    // The 3 × 2 TGA shows that a lone frame is exported at its own size. A hot spot outside the
    // frame does not enlarge it.
    s.Header.Width = s.Header.Height = 40;  // not the picture's size: a lone frame brings its own
    s.Palette = DistinctPalette();
    std::vector<WasPixel> px;
    for (int i = 0; i < 3 * 2; ++i) px.push_back(Px(i * 5, i + 1));
    s.Frames.push_back(Frame::Encode(-4, 9, 3, 2, px));  // a hot spot outside the frame
    kd::WriteWholeFile(dir.Path() / "lone.was", s.Build());
    ASSERT_EQ(Cli({"export", dir / "lone.was"}).code, 0);
    const Rgba want = ReadTga(dir.Path() / "lone0000.tga");
    ASSERT_EQ(want.width, 3);
    ASSERT_EQ(want.height, 2);

    const struct {
        const char* format;
        const char* file;
    } cases[] = {{"png", "lone0000.png"},
                 {"apng", "lone-0.png"},
                 {"gif", "lone-0.gif"},
                 {"sheet", "lone-sheet.png"}};
    // Each format is compared at scale 1. The GIF is checked against the thresholded picture, and
    // the APNG against its first frame.
    for (const auto& c : cases) {
        const fs::path out = dir.Path() / c.format;
        const CliRun r = Cli({"export", dir / "lone.was", "--format", c.format, "--out", out});
        ASSERT_EQ(r.code, 0) << r.err;
        const Bytes file = kd::ReadWholeFile(out / c.file);
        const std::string format = c.format;
        if (format == "gif") {
            const fixture::gif::Decoded g = fixture::gif::Decode(file);
            ExpectScaled(FromGif(g.frames.at(0), g.width, g.height), GifPicture(want), 1, c.format);
        } else {
            ExpectScaled(format == "apng" ? DecodeApng(file).frames.at(0).shown : DecodePng(file),
                         want, 1, c.format);
        }
    }
}

TEST_F(ExportFormats, ASheetHoldsEveryFrameInItsCellAndDescribesIt) {
    const std::string out = dir / "sheet";
    const CliRun r = Cli({"export", dir / "hero.was", "--format", "sheet", "--scale", "2",
                          "--delay", "80", "--out", out});
    ASSERT_EQ(r.code, 0) << r.err;
    const Rgba sheet = ReadPng(fs::path(out) / "hero-sheet.png");
    // Two directions of two frames give a 2 × 2 grid of 14 × 10 cells, so the sheet is 28 × 20.
    // Frame i sits at column i % 2 and row i / 2; frame 3 starts at (14, 10).
    const int32_t cw = 7 * 2, ch = 5 * 2;  // the canvas, scaled
    ASSERT_EQ(sheet.width, 2 * cw);
    ASSERT_EQ(sheet.height, 2 * ch);
    const char* names[] = {"hero0000", "hero0001", "hero1000", "hero1001"};
    for (int i = 0; i < 4; ++i) {
        const Rgba want = ReadTga(dir.Path() / (std::string(names[i]) + ".tga"));
        const int32_t cx = (i % 2) * cw, cy = (i / 2) * ch;
        for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x)
                ASSERT_EQ(0, std::memcmp(sheet.At(cx + x, cy + y), want.At(x / 2, y / 2), 4))
                    << names[i] << " at " << x << "," << y;
    }

    // The JSON describes frames in the same order. Cells are untrimmed and unrotated, and sizes
    // are in scaled pixels.
    const auto json = nlohmann::json::parse(kd::ReadWholeFile(fs::path(out) / "hero-sheet.json"));
    ASSERT_EQ(json["frames"].size(), 4u);
    const auto& f1 = json["frames"][1];
    EXPECT_EQ(f1["filename"], "hero0001.png");
    EXPECT_EQ(f1["frame"], (nlohmann::json{{"x", cw}, {"y", 0}, {"w", cw}, {"h", ch}}));
    EXPECT_EQ(f1["rotated"], false);
    EXPECT_EQ(f1["trimmed"], false);
    EXPECT_EQ(f1["spriteSourceSize"], (nlohmann::json{{"x", 0}, {"y", 0}, {"w", cw}, {"h", ch}}));
    EXPECT_EQ(f1["sourceSize"], (nlohmann::json{{"w", cw}, {"h", ch}}));
    EXPECT_EQ(f1["duration"], 80);
    // The pivot fractions are over the canvas size, 7 and 5, so they stay the same at any scale.
    EXPECT_DOUBLE_EQ(f1["pivot"]["x"].get<double>(), 3.0 / 7);
    EXPECT_DOUBLE_EQ(f1["pivot"]["y"].get<double>(), 4.0 / 5);
    EXPECT_EQ(json["frames"][2]["frame"]["y"], ch);
    const auto& meta = json["meta"];
    EXPECT_EQ(meta["app"], "kromby");
    EXPECT_EQ(meta["image"], "hero-sheet.png");
    EXPECT_EQ(meta["format"], "RGBA8888");
    EXPECT_EQ(meta["size"], (nlohmann::json{{"w", 2 * cw}, {"h", 2 * ch}}));
    EXPECT_EQ(meta["scale"], "2");
    // Direction 1 covers frames 2 and 3, the second row.
    EXPECT_EQ(meta["frameTags"][1],
              (nlohmann::json{
                  {"name", "direction 1"}, {"from", 2}, {"to", 3}, {"direction", "forward"}}));
}

// The broken file is reported with its path and gives exit code 1. The files before and after it
// are still exported.
TEST_F(ExportFormats, ABatchGoesOnPastABrokenFileAndSaysWhichOneFailed) {
    kd::WriteWholeFile(dir.Path() / "broken.was", Bytes{'N', 'O', 0, 0});
    fs::copy_file(dir.Path() / "hero.was", dir.Path() / "second.was");
    const Bytes before = kd::ReadWholeFile(dir.Path() / "hero.was");
    const CliRun r = Cli({"export", "--format", "png", dir / "hero.was", dir / "broken.was",
                          dir / "second.was", "--out", dir / "png"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "kromby-cli: " + dir / "broken.was" + ": 错误的文件标识！\n");
    EXPECT_TRUE(fs::exists(dir.Path() / "png" / "hero1001.png"));
    EXPECT_TRUE(fs::exists(dir.Path() / "png" / "second1001.png"));
    EXPECT_EQ(kd::ReadWholeFile(dir.Path() / "hero.was"), before);  // sprites are never changed
}

TEST_F(ExportFormats, BadOptionsAndOversizedPicturesWriteNothing) {
    Sprite big;
    big.Header.Directions = big.Header.FramesPerDirection = 2;
    // At scale 3 the picture is 15000 × 15000 = 225,000,000 pixels, above 2^27 = 134,217,728. At
    // scale 2, 10^8 pixels would still fit.
    big.Header.Width = big.Header.Height = 5000;  // 2^27 pixels are exceeded at scale 3
    for (int i = 0; i < 4; ++i)
        big.Frames.push_back(Frame::Encode(0, 0, 1, 1, std::vector{Px(32, 1)}));
    kd::WriteWholeFile(dir.Path() / "big.was", big.Build());
    Sprite wide;
    wide.Header.Directions = wide.Header.FramesPerDirection = 1;
    wide.Frames.push_back(RawFrame(70000, {{0x00}}));  // a lone frame wider than a GIF can say
    kd::WriteWholeFile(dir.Path() / "wide.was", wide.Build());
    const std::string out = dir / "out";
    const struct {
        std::vector<std::string> args;
        std::string message;
        bool usage;
    } cases[] = {
        {{"export", dir / "hero.was", "--format", "bmp", "--out", out},
         "unknown format 'bmp'",
         true},
        {{"export", dir / "hero.was", "--scale", "0", "--out", out}, "'0'", true},
        {{"export", dir / "hero.was", "--scale", "9", "--out", out}, "'9'", true},
        {{"export", dir / "hero.was", "--scale", "2x", "--out", out}, "'2x'", true},
        {{"export", dir / "hero.was", "--delay", "0", "--out", out}, "--delay", true},
        {{"export", dir / "hero.was", "--delay", "-5", "--out", out}, "--delay", true},
        {{"export", dir / "hero.was", "--out"}, "--out needs a value", true},
        {{"save", dir / "hero.was", dir / "x.was", "--scale", "2"},
         "'save' takes no --scale",
         true},
        {{"export", dir / "big.was", "--format", "png", "--scale", "3", "--out", out},
         "图片尺寸 15000 × 15000 太大，无法导出",
         false},
        {{"export", dir / "big.was", "--scale", "8", "--out", out}, "无法导出为TGA", false},
        {{"export", dir / "wide.was", "--format", "gif", "--out", out},
         "图片尺寸 70000 × 1 太大，无法导出为GIF",
         false},
        {{"export", dir / "hero.was", "--out", dir / "hero.was/x"},
         "Cannot create \"" + dir / "hero.was" + "/x\": Not a directory",
         false},
    };
    // The usage follows only option errors, not size or path failures. Whether or not the output
    // directory was created, it must hold nothing, and save must not have written x.was.
    for (const auto& c : cases) {
        const CliRun r = Cli(c.args);
        EXPECT_EQ(r.code, 1) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("Usage:") != std::string::npos, c.usage) << r.err;
        EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << c.message;
        EXPECT_FALSE(fs::exists(dir.Path() / "x.was"));
    }
}

TEST(ExportHelp, DocumentsTheExportOptions) {
    const CliRun r = Cli({"export", "--help"});
    EXPECT_EQ(r.code, 0);
    for (const char* option :
         {"--format tga|png|apng|gif|sheet", "--delay MS", "--out DIR", "--scale K", "FILE..."})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

}  // namespace
