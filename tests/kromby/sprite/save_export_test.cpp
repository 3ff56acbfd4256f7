/*
 * Checks writing a loaded sprite back to disk and exporting its frames as 32-bit TGA images.
 * Sprites are built with the fixture and written and loaded through LoadAt, so the sprite has a
 * real path. They are then saved or exported, and the tests read the files back to compare bytes,
 * TGA headers, pixels, and the names TgaFileName gives. The cases cover byte-exact saves, dyed
 * palettes, failed saves that leave the target and folder as they were, kept permissions, canvas
 * size and frame placement, refusal of canvases too large for a TGA, and an export that fails with
 * the same result as writing frames one by one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "kd/file_io.h"
#include "kd/le.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/support/temp_dir.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// The canvas is 4 × 3 with its hot spot at (1, 2).
Sprite Sample(int directions, int frames) {
    Sprite s;
    s.Header.Directions = uint16_t(directions);
    s.Header.FramesPerDirection = uint16_t(frames);
    s.Header.Width = 4;
    s.Header.Height = 3;
    s.Header.KeyX = 1;
    s.Header.KeyY = 2;
    s.Palette = DistinctPalette();
    for (int i = 0; i < directions * frames; ++i) {
        // 2 x 2 frames, hot spot (0, 1); each frame's own index in its top-left pixel.
        std::vector<WasPixel> px{Px(32, i + 1), Px(16, 200), Px(0, 0), Px(32, 201)};
        s.Frames.push_back(Frame::Encode(0, 1, 2, 2, px));
    }
    return s;
}

TWasFile LoadAt(const std::string& path, const Bytes& bytes) {
    kd::WriteWholeFile(kd::PathFromUtf8(path), bytes);
    TWasFile was;
    // Loading from disk gives the sprite a path, from which saves and exports take their names.
    was.LoadFromFile(path);
    return was;
}

Bytes Read(const std::string& path) {
    return kd::ReadWholeFile(kd::PathFromUtf8(path));
}

TEST(Save, UndyedSpriteIsReproducedByteForByte) {
    TempDir dir;
    Sprite s = Sample(2, 3);
    s.Extra = {0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4};
    s.Trailing = {'t', 'a', 'i', 'l'};
    const Bytes bytes = s.Build();
    TWasFile was = LoadAt(dir / "a.was", bytes);
    was.SaveToFile(dir / "b.was");
    // The extra header and the trailing bytes both survive the round trip unchanged.
    EXPECT_EQ(Read(dir / "b.was"), bytes);
}

TEST(Save, DyeingChangesOnlyThePaletteBytes) {
    TempDir dir;
    Sprite s = Sample(1, 2);
    s.Extra = Bytes(8, 0x11);
    const Bytes bytes = s.Build();
    TWasFile was = LoadAt(dir / "a.was", bytes);
    // Saving writes the dyed working palette in place of the file's palette.
    was.DyeRange(0, 255, DyeMatrix{0, 0, 256, 0, 256, 0, 256, 0, 0});
    was.SaveToFile(dir / "a.was");  // over the file it came from

    const Bytes saved = Read(dir / "a.was");
    ASSERT_EQ(saved.size(), bytes.size());
    // Eight extra bytes make the header size 20, so the palette starts at 4 + 20 and spans 512
    // bytes of 256 u16 entries.
    const size_t paletteAt = 4 + 20;
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + paletteAt, bytes.begin()));
    EXPECT_TRUE(
        std::equal(saved.begin() + paletteAt + 512, saved.end(), bytes.begin() + paletteAt + 512));
    const WasPalette dyed = was.GetPalette();
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(kd::LoadU16(&saved[paletteAt + 2 * i]), dyed[size_t(i)]);

    TWasFile again;
    again.LoadFromFile(dir / "a.was");
    // After a reload, the dyed palette has become the file palette.
    EXPECT_EQ(again.FilePalette(), dyed);
}

TEST(Save, AFailedSaveLeavesTheOldFileAndNamesThePath) {
    TempDir dir;
    TWasFile was = LoadAt(dir / "a.was", Sample(1, 1).Build());
    // A directory stands at the target name, so the save cannot put a file there.
    fs::create_directory(dir.Path() / "taken.was");
    const std::string error = ErrorOf([&] { was.SaveToFile(dir / "taken.was"); });
    EXPECT_NE(error.find("taken.was"), std::string::npos) << error;
    EXPECT_TRUE(fs::is_directory(dir.Path() / "taken.was"));
    EXPECT_NE(ErrorOf([&] { was.SaveToFile(dir / "missing/x.was"); }), "");
    // Only a.was and the directory remain, so neither failed save leaves any other entry behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

TEST(Save, KeepsTheReplacedFilesPermissions) {
    TempDir dir;
    TWasFile was = LoadAt(dir / "a.was", Sample(1, 1).Build());
    chmod((dir / "a.was").c_str(), 0600);
    was.SaveToFile(dir / "a.was");
    struct stat st {};
    stat((dir / "a.was").c_str(), &st);
    // Masking to the permission bits shows that the replaced file's 0600 mode carries over to the
    // new file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

struct NameCase {
    const char* name;
    std::string file;
    int perDirection, index;
    std::string expected;
};

class TgaNames : public testing::TestWithParam<NameCase> {};

TEST_P(TgaNames, FollowTheSpriteFile) {
    EXPECT_EQ(TgaFileName(GetParam().file, GetParam().perDirection, GetParam().index),
              GetParam().expected);
}

// A name is the path minus its last extension, then the direction in upper-case hex, then the
// frame in at least three digits. Index 5 at 3 per direction is direction 1, frame 2, giving
// "1002". Index 17 at 1 per direction is direction 0x11, frame 0, giving "11" + "000", the same
// name as direction 1, frame 1000.
INSTANTIATE_TEST_SUITE_P(
    Export, TgaNames,
    testing::Values(
        NameCase{"FirstFrame", "/res/hero.was", 3, 0, "/res/hero0000.tga"},
        NameCase{"SecondDirection", "/res/hero.was", 3, 5, "/res/hero1002.tga"},
        NameCase{"DirectionSeven", "/res/hero.was", 4, 28, "/res/hero7000.tga"},
        NameCase{"DirectionTenIsUpperCaseA", "/res/hero.was", 1, 10, "/res/heroA000.tga"},
        NameCase{"DirectionSixteen", "/res/hero.was", 1, 16, "/res/hero10000.tga"},
        NameCase{"FrameThousandHasFourDigits", "/res/hero.was", 1001, 2001, "/res/hero11000.tga"},
        NameCase{"CollidesLikeTheFormatSays", "/res/hero.was", 1, 17, "/res/hero11000.tga"},
        NameCase{"OnlyTheLastDotOfTheName", "/res/a.b.was", 1, 0, "/res/a.b0000.tga"},
        NameCase{"NoDotKeepsTheWholePath", "/res/hero", 1, 0, "/res/hero0000.tga"},
        NameCase{"DotInAFolderIsNotCut", "/res.d/hero", 1, 0, "/res.d/hero0000.tga"},
        NameCase{"BareNameStaysBare", "hero", 2, 3, "hero1001.tga"},
        NameCase{"ChineseNames", "/素材/英雄.was", 1, 0, "/素材/英雄0000.tga"}),
    [](const auto& info) { return info.param.name; });

struct Tga {
    int width = 0, height = 0;
    Bytes header;
    Bytes pixels;  // as stored: bottom row first
    // Pixel (x, y) with y counted from the top.
    std::array<uint8_t, 4> At(int x, int y) const {
        // Rows are stored bottom first, so y counted from the top is flipped: with height 2, y=0
        // reads stored row 1.
        const uint8_t* p = &pixels[size_t(((height - 1 - y) * width + x) * 4)];
        return {p[0], p[1], p[2], p[3]};
    }
};

Tga ReadTga(const std::string& path) {
    const Bytes b = Read(path);
    Tga t;
    // The TGA header is 18 bytes; width and height are u16 values at bytes 12 and 14.
    t.header.assign(b.begin(), b.begin() + 18);
    t.width = kd::LoadU16(&b[12]);
    t.height = kd::LoadU16(&b[14]);
    t.pixels.assign(b.begin() + 18, b.end());
    EXPECT_EQ(t.pixels.size(), size_t(t.width * t.height * 4)) << path;
    return t;
}

TEST(Export, SingleFrameUsesItsOwnSize) {
    TempDir dir;
    TWasFile was = LoadAt(dir / "hero.was", Sample(1, 1).Build());
    was.ExportTGA();
    const Tga t = ReadTga(dir / "hero0000.tga");
    // Image type 2 is uncompressed true colour. The 2 × 2 size is the lone frame's own size, not
    // the 4 × 3 canvas. The last two bytes give 32 bits per pixel and a descriptor of 8: eight
    // alpha bits and a bottom-left origin.
    EXPECT_EQ(t.header, (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8}));
    const auto c = [](uint16_t e) {  // the 32-bit widening of an entry, opaque
        const int r = e >> 11, g = (e >> 5) & 63, b = e & 31;
        return std::array<uint8_t, 4>{uint8_t(b * 8 | (b & 7)), uint8_t(g * 4 | (g & 3)),
                                      uint8_t(r * 8 | (r & 7)), 255};
    };
    const WasPalette pal = DistinctPalette();
    EXPECT_EQ(t.At(0, 0), c(pal[1]));
    auto half = c(pal[200]);
    // Alpha 16 becomes 16 × 8 = 128.
    half[3] = 128;
    EXPECT_EQ(t.At(1, 0), half);
    EXPECT_EQ(t.At(0, 1), (std::array<uint8_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(t.At(1, 1), c(pal[201]));
    // The first row stored is the bottom one.
    EXPECT_EQ(t.pixels[4], c(pal[201])[0]);
}

TEST(Export, ManyFramesShareTheCommonCanvasAndHotSpot) {
    TempDir dir;
    TWasFile was = LoadAt(dir / "hero.was", Sample(11, 2).Build());
    was.DyeRange(0, 255, DyeMatrix{});  // everything black, so colour shows only by alpha
    was.ExportTGA();
    for (const char* name :
         {"hero0000.tga", "hero0001.tga", "hero7001.tga", "heroA000.tga", "heroA001.tga"}) {
        const Tga t = ReadTga(dir / name);
        ASSERT_EQ(t.width, 4);
        ASSERT_EQ(t.height, 3);
        // Frame hot spot (0, 1) lands on the canvas hot spot (1, 2): top-left at (1, 1).
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 4; ++x) {
                const int a = t.At(x, y)[3];
                // The frame's opaque top-left pixel lands at (1, 1), its alpha-16 pixel at (2, 1),
                // its clear pixel at (1, 2), and its last opaque pixel at (2, 2).
                const int expected = (x == 1 && y == 1) || (x == 2 && y == 2) ? 255
                                     : x == 2 && y == 1                       ? 128
                                                                              : 0;
                EXPECT_EQ(a, expected) << name << " at " << x << "," << y;
            }
    }
    // Neither a third frame nor a twelfth direction exists, so no image is written for either.
    EXPECT_FALSE(fs::exists(dir.Path() / "hero0002.tga"));
    EXPECT_FALSE(fs::exists(dir.Path() / "heroB000.tga"));
}

TEST(Export, ReplacesEarlierImagesAndReportsAFailedFile) {
    TempDir dir;
    TWasFile was = LoadAt(dir / "hero.was", Sample(1, 2).Build());
    // A 1000-byte file in the way of frame 0 is overwritten; a directory in the way of frame 1
    // makes that write fail.
    kd::WriteWholeFile(dir.Path() / "hero0000.tga", Bytes(1000, 1));
    fs::create_directory(dir.Path() / "hero0001.tga");
    const std::string error = ErrorOf([&] { was.ExportTGA(); });
    EXPECT_NE(error.find("hero0001.tga"), std::string::npos) << error;
    // 18 header bytes plus the 4 × 3 canvas at 4 bytes per pixel make 66 bytes.
    EXPECT_EQ(Read(dir / "hero0000.tga").size(), 18u + 4 * 3 * 4);
}

TEST(Export, AFailedFrameLeavesExactlyTheFramesBeforeIt) {
    // Frames are drawn and written on two threads. Whatever the timing, a failure must leave
    // what writing them one by one leaves: every frame before it, with its own picture, and
    // nothing after it.
    constexpr int kCount = 48;
    Sprite large = Sample(1, kCount);  // frames big enough for both threads to take part
    large.Header.Width = large.Header.Height = 128;
    const Bytes sprite = large.Build();
    TempDir all;
    LoadAt(all / "hero.was", sprite).ExportTGA();
    std::vector<Bytes> whole;
    for (int i = 0; i < kCount; ++i)
        whole.push_back(Read(TgaFileName(all / "hero.was", kCount, i)));
    // Neighbouring pictures differ through each frame's own top-left index, so a frame written
    // under another frame's name would be caught.
    for (int i = 1; i < kCount; ++i) ASSERT_NE(whole[size_t(i)], whole[size_t(i - 1)]);

    for (int failing : {0, 1, 23, kCount - 1}) {
        // Repeating each failure five times gives different thread timings a chance to show.
        for (int round = 0; round < 5; ++round) {
            SCOPED_TRACE(testing::Message() << "frame " << failing << ", round " << round);
            TempDir dir;
            const TWasFile was = LoadAt(dir / "hero.was", sprite);
            // A directory at the failing frame's name blocks only that one write.
            fs::create_directory(kd::PathFromUtf8(TgaFileName(dir / "hero.was", kCount, failing)));
            const std::string error = ErrorOf([&] { was.ExportTGA(); });
            // The name is built from the bare "hero.was", so it is found inside whatever path the
            // message shows.
            EXPECT_NE(error.find(TgaFileName("hero.was", kCount, failing)), std::string::npos)
                << error;
            for (int i = 0; i < failing; ++i)
                EXPECT_EQ(Read(TgaFileName(dir / "hero.was", kCount, i)), whole[size_t(i)]) << i;
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()),
                      failing + 2);  // the sprite, the frames before, the folder in the way
        }
    }
}

TEST(Export, RefusesCanvasesNoTgaCanHoldBeforeWritingAnything) {
    TempDir dir;
    Sprite huge = Sample(1, 2);
    huge.Header.Width = huge.Header.Height = 0xFFFF;  // 16 GiB of canvas
    Sprite wide = Sample(1, 1);
    // 70000 is more than the 65535 that a u16 width field can hold.
    wide.Frames[0] = RawFrame(70000, {{0x00}});  // a lone frame wider than a TGA can say
    for (const Sprite& s : {huge, wide}) {
        TWasFile was = LoadAt(dir / "big.was", s.Build());
        // Both sprites are refused with a message containing the same text, and not even the first
        // image is written.
        EXPECT_NE(ErrorOf([&] { was.ExportTGA(); }).find("无法导出"), std::string::npos);
        EXPECT_FALSE(fs::exists(dir.Path() / "big0000.tga"));
    }
}

TEST(Export, NameWithoutDotLandsBesideTheSprite) {
    TempDir dir;
    fs::create_directory(dir.Path() / "res.d");
    TWasFile was = LoadAt(dir / "res.d/hero", Sample(1, 1).Build());
    was.ExportTGA();
    // The dot in the folder name is kept, so the image lands in res.d beside the sprite.
    EXPECT_TRUE(fs::exists(dir.Path() / "res.d" / "hero0000.tga"));
}

TEST(Export, EachFrameIsClearWhereItDoesNotReach) {
    // An opaque frame covering the whole 6 × 4 canvas, then smaller ones: inside it, over its
    // right and bottom edges, above and left of it, and entirely off it. Nothing of an earlier
    // frame may show in a later one's picture, at either scale.
    Sprite s;
    s.Header.Directions = 1;
    s.Header.FramesPerDirection = 5;
    s.Header.Width = 6;
    s.Header.Height = 4;
    s.Header.KeyX = 1;
    s.Header.KeyY = 1;
    s.Palette = DistinctPalette();
    struct Placed {
        int keyX, keyY, width, height;
    } frames[] = {{1, 1, 6, 4}, {0, 0, 2, 2}, {-2, -1, 7, 5}, {3, 2, 3, 3}, {-9, 0, 2, 2}};
    for (const Placed& f : frames)
        s.Frames.push_back(Frame::Encode(f.keyX, f.keyY, f.width, f.height,
                                         std::vector(size_t(f.width * f.height), Px(32, 9))));
    TempDir dir;
    TWasFile was = LoadAt(dir / "hero.was", s.Build());
    for (const int scale : {1, 2}) {
        const std::string base = dir / ("x" + std::to_string(scale));
        // ExportFrames takes a format plus a base name and a scale; at scale 2 every canvas pixel
        // becomes a 2 × 2 block.
        was.ExportFrames(TgaFormat(), {base, scale});
        for (int i = 0; i < 5; ++i) {
            const Tga t = ReadTga(FrameFileName(base, 5, i, "tga"));
            ASSERT_EQ(t.width, 6 * scale);
            const Placed& f = frames[i];
            // For example, frame {-2, -1, 7, 5} has its corner at (3, 2) and covers columns 3..5
            // and rows 2..3 of the canvas, while frame {-9, 0, 2, 2} starts at column 10, wholly
            // off the canvas.
            const int left = 1 - f.keyX, top = 1 - f.keyY;  // the frame's corner on the canvas
            for (int y = 0; y < 4 * scale; ++y)
                for (int x = 0; x < 6 * scale; ++x) {
                    // Dividing by the scale maps each image pixel back to its canvas pixel.
                    const int cx = x / scale, cy = y / scale;
                    const bool covered =
                        cx >= left && cx < left + f.width && cy >= top && cy < top + f.height;
                    EXPECT_EQ(t.At(x, y)[3], covered ? 255 : 0)
                        << "frame " << i << " x" << scale << " at " << x << "," << y;
                    if (!covered) {
                        // An uncovered pixel must be zero in all four bytes, colour included, so
                        // nothing of an earlier frame can remain.
                        EXPECT_EQ(t.At(x, y), (std::array<uint8_t, 4>{}));
                    }
                }
        }
    }
}

}  // namespace
