/*
 * Tests how cached image records are decoded into BGRA pixels and exported as TGA files. The first
 * part feeds record bodies straight to DecodeImage through the Decode helper. These bodies come
 * from the CacheImage builder or from hand-made headers. The tests check each row code, the choice
 * between a record's own palette and its entry's palette, RGB565 expansion, and the refusal of
 * malformed records with a reason text. ExportTest then writes whole caches to a temporary
 * directory and runs ExtractCache over them, checking log lines, file names, TGA bytes and the
 * work buffers the workspace keeps between images.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"
#include "dravik/core/cache.h"
#include "tests/support/dravik_test_util.h"

using namespace fixture;
using dravik::DecodeImage;

namespace {

using Px = std::array<uint8_t, 4>;  // B, G, R, A as written
// The decoder leaves kClear in any pixel no code writes; every other colour here is opaque,
// because the test palette's values expand with alpha 255.
constexpr Px kClear{0, 0, 0, 0};
// Each value is an RGB565 expansion: 0xF800 gives red 31 x 8 = 248, 0x07E0 gives green 63 x 4 =
// 252, and 0x001F gives blue 248, so no colour channel reaches 255.
constexpr Px kRed{0, 0, 248, 255}, kGreen{0, 252, 0, 255}, kBlue{248, 0, 0, 255},
    kWhite{248, 252, 248, 255};

// Keeps the three colour channels and replaces only alpha, as the decoder does for the alpha
// codes.
Px WithAlpha(Px p, uint8_t a) {
    return {p[0], p[1], p[2], a};
}

// Entry palette of the tests: 1 red, 2 green, 3 blue, 4 white (0xFFFF).
dravik::EntryPalette TestPalette() {
    // Value-initialised, so index 0 and every index above 4 hold 0x0000 and expand to opaque black
    // {0, 0, 0, 255}.
    dravik::EntryPalette p{};
    p[1] = 0xF800;
    p[2] = 0x07E0;
    p[3] = 0x001F;
    p[4] = 0xFFFF;
    return p;
}

// The outcome of one decode; pixels stays empty when error is set.
struct Decoded {
    dravik::DecodeError error;
    dravik::ImageHeader header;
    std::vector<Px> pixels;
};

// Decodes one record body into a fresh Decoded. maxPixels defaults to the library limit and is
// lowered only by the bad-record tests.
Decoded Decode(const Bytes& body, const dravik::EntryPalette& palette = TestPalette(),
               int64_t maxPixels = dravik::kDefaultMaxPixels) {
    // New buffers on every call, so no bytes from an earlier decode can reach this one's pixels.
    dravik::GrowBuffer rows(16), pixels(16);
    Decoded d;
    d.error = DecodeImage(body, palette, rows, pixels, maxPixels, d.header);
    // DecodeError tests true when it holds a message, so pixels are copied only on success.
    if (!d.error) {
        // Width x Height pixels of four bytes each; a zero-sized image copies nothing.
        d.pixels.resize(size_t(d.header.Width) * size_t(d.header.Height));
        if (!d.pixels.empty()) std::memcpy(d.pixels.data(), pixels.Data(), d.pixels.size() * 4);
    }
    return d;
}

// Builds a record body whose height is the number of rows passed in. A set own palette is stored
// in the record and, as PaletteRule shows, replaces the entry palette.
Bytes Body(int32_t w, std::vector<Bytes> rows, std::optional<Palette565> own = {}) {
    CacheImage img;
    img.Width = w;
    img.Height = int32_t(rows.size());
    img.Rows = std::move(rows);
    img.Palette = own;
    return img.Body();
}

// One row of codes decoded into a 4 x 1 image; any pixel the codes never reach is expected as
// kClear.
struct CodeCase {
    const char* name;
    Bytes codes;
    std::vector<Px> expected;  // the four pixels of a 4 x 1 image
};

class RowCodeTest : public testing::TestWithParam<CodeCase> {};

// Every case decodes with TestPalette, so indices 1 to 4 give red, green, blue and white.
TEST_P(RowCodeTest, WritesThePixelsOfTheCode) {
    const Decoded d = Decode(Body(4, {GetParam().codes}));
    ASSERT_FALSE(d.error) << *d.error;
    EXPECT_EQ(d.pixels, GetParam().expected);
}

// The cases show the code byte's top two bits choosing the action and its low six bits a count.
// 0x4n copies n index bytes, 0x8n repeats one index n times, 0xCn skips n pixels and 0x00 ends the
// row. 0x20 and 0x3F carry an alpha in their low five bits for one pixel. 0x03 starts a run of 3
// whose alpha is the low five bits of the next byte, so 0xF0 gives 16.
INSTANTIATE_TEST_SUITE_P(
    Codes, RowCodeTest,
    testing::Values(
        // 5-bit alpha a becomes a x 255 / 32: 31 gives 247, 16 gives 127, 0 keeps the colour.
        CodeCase{"single_alpha_pixel", {0x3F, 1}, {WithAlpha(kRed, 247), kClear, kClear, kClear}},
        CodeCase{"single_alpha_zero", {0x20, 3}, {WithAlpha(kBlue, 0), kClear, kClear, kClear}},
        CodeCase{"alpha_run_low_five_bits",
                 {0x03, 0xF0, 2},
                 {WithAlpha(kGreen, 127), WithAlpha(kGreen, 127), WithAlpha(kGreen, 127), kClear}},
        CodeCase{"literal_run", {0x43, 1, 2, 3}, {kRed, kGreen, kBlue, kClear}},
        CodeCase{"repeat_run_white", {0x84, 4}, {kWhite, kWhite, kWhite, kWhite}},
        CodeCase{"skip", {0xC2, 0x81, 1}, {kClear, kClear, kRed, kClear}},
        // 0x40 and 0xC0 consume nothing; 0x80 consumes its index byte and writes nothing.
        CodeCase{"no_op_codes", {0x40, 0x80, 4, 0xC0, 0x81, 1}, {kRed, kClear, kClear, kClear}},
        CodeCase{"end_code", {0x81, 1, 0x00, 0x81, 2}, {kRed, kClear, kClear, kClear}},
        CodeCase{"row_stops_early", {0x82, 3}, {kBlue, kBlue, kClear, kClear}},
        // Reaching the width ends the row: the next code is not carried out.
        CodeCase{"ends_at_width", {0x84, 1, 0x81, 2}, {kRed, kRed, kRed, kRed}},
        // Operands missing at the end of the record read as 0.
        CodeCase{
            "operands_past_record", {0x43, 2}, {kGreen, {0, 0, 0, 255}, {0, 0, 0, 255}, kClear}}),
    [](const auto& info) { return std::string(info.param.name); });

// Width 2 with a run of 3: the third red pixel wraps to the start of row 1. Row 1's empty code
// list adds nothing, so its second pixel stays clear.
TEST(ImageDecode, RunCrossingTheRightEdgeContinuesInTheNextRow) {
    const Decoded d = Decode(Body(2, {{0x83, 1}, {}}));
    ASSERT_FALSE(d.error);
    EXPECT_EQ(d.pixels, (std::vector<Px>{kRed, kRed, kRed, kClear}));
}

// Each case decodes one 1 x 1 image of index 1.
TEST(ImageDecode, PaletteRule) {
    Palette565 own{};
    own[1] = 0x001F;  // blue where the entry palette has red
    struct Case {
        const char* name;
        std::optional<Palette565> own;
        dravik::EntryPalette entry;
        Px expected;
    } cases[] = {
        {"entry_palette", std::nullopt, TestPalette(), kRed},
        {"own_palette_ignores_entry", own, TestPalette(), kBlue},
        {"entry_palette_not_found", std::nullopt, dravik::EntryPalette{}, {0, 0, 0, 255}},
    };
    // The third case has no palette at all: an empty entry palette reads 0 at index 1, so the
    // pixel is opaque black rather than an error.
    for (const Case& c : cases) {
        const Decoded d = Decode(Body(1, {{0x81, 1}}, c.own), c.entry);
        ASSERT_FALSE(d.error) << c.name;
        EXPECT_EQ(d.pixels[0], c.expected) << c.name;
    }
}

// Worked through: 0x0821 has red 1, green 1 and blue 1, giving B = 8, G = 4, R = 8. Low bits are
// not replicated, so 0xFFFF gives 248, 252, 248 rather than 255.
TEST(ImageDecode, Rgb565Expansion) {
    struct Case {
        uint16_t rgb;
        Px expected;
    } cases[] = {{0xFFFF, kWhite}, {0xF800, kRed},           {0x07E0, kGreen},
                 {0x001F, kBlue},  {0x0821, {8, 4, 8, 255}}, {0x0000, {0, 0, 0, 255}}};
    for (const Case& c : cases) {
        dravik::EntryPalette p{};
        // Index 9 lies outside TestPalette's four colours, so the colour under test is the only
        // non-zero entry.
        p[9] = c.rgb;
        const Decoded d = Decode(Body(1, {{0x81, 9}}), p);
        ASSERT_FALSE(d.error);
        EXPECT_EQ(d.pixels[0], c.expected) << std::hex << c.rgb;
    }
}

// Every index of long literal runs takes its own colour, from either palette, whatever the
// run's length (the decoder takes eight indices a step where it can).
TEST(ImageDecode, LongLiteralRunsTakeEveryIndexsColour) {
    Palette565 colours{};
    // Multiplying by an odd constant spreads the values over all 16 bits, so neighbouring indices
    // get unrelated colours and a wrongly taken index would show.
    for (int i = 0; i < 256; ++i) colours[size_t(i)] = uint16_t(i * 40503u + 17u);
    dravik::EntryPalette entry;
    std::copy(colours.begin(), colours.end(), entry.begin());
    // The same 5-6-5 split as Rgb565Expansion: blue comes from the low five bits, green from the
    // middle six, red from the top five.
    auto expand = [](uint16_t v) {
        return Px{uint8_t((v & 0x1F) * 8), uint8_t((v >> 5 & 0x3F) * 4), uint8_t((v >> 11) * 8),
                  255};
    };
    for (const bool own : {false, true})
        for (const int n : {7, 8, 9, 15, 16, 17, 63}) {
            std::vector<Bytes> rows;
            std::vector<Px> want;
            for (int r = 0; r < 5; ++r) {  // 5 x 63 indices reach all 256
                // The image width is n, so each row is exactly one literal run that fills it.
                Bytes row{uint8_t(0x40 | n)};
                for (int x = 0; x < n; ++x) {
                    // 97 is odd, so the index steps through all 256 residues before repeating, and
                    // the 315 positions of five rows of 63 cover them all.
                    const auto index = uint8_t((r * 63 + x) * 97 % 256);
                    row.push_back(index);
                    want.push_back(expand(colours[index]));
                }
                rows.push_back(std::move(row));
            }
            // A record with its own palette gets an empty entry palette, so any colour wrongly
            // read from the entry palette would come out black and fail.
            const Decoded d = own ? Decode(Body(n, rows, colours), dravik::EntryPalette{})
                                  : Decode(Body(n, rows), entry);
            ASSERT_FALSE(d.error);
            EXPECT_EQ(d.pixels, want) << (own ? "own" : "entry") << " palette, runs of " << n;
        }
}

TEST(ImageDecode, EncodedPixelsComeBackExactly) {
    std::vector<CachePixel> px;
    // Nine rows of 70 mix transparent pixels (where x + y is a multiple of 5), partial alpha 1 to
    // 31 and opaque 32. The index changes from 3 to varied values at x = 40, so each row needs
    // several codes.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 70; ++x)  // wider than one run can say
            px.push_back({uint8_t((x + y) % 5 == 0   ? 0
                                  : (x * y) % 7 == 1 ? (x % 31) + 1
                                                     : 32),
                          uint8_t(x < 40 ? 3 : (x * 7 + y) % 5)});
    // Encode chooses the codes; only the decoded result is compared with the source pixels.
    const Decoded d = Decode(CacheImage::Encode(70, 9, px).Body());
    ASSERT_FALSE(d.error);
    const auto pal = TestPalette();
    for (size_t i = 0; i < px.size(); ++i) {
        // A transparent pixel decodes to kClear whatever its index.
        if (px[i].Alpha == 0) {
            ASSERT_EQ(d.pixels[i], kClear) << i;
            continue;
        }
        const uint16_t v = pal[px[i].Index];
        // Alpha 32 means opaque; below that, alpha becomes a x 255 / 32, so 16 gives 127.
        const Px colour{uint8_t((v & 0x1F) * 8), uint8_t(((v >> 5) & 0x3F) * 4),
                        uint8_t((v >> 11) * 8),
                        uint8_t(px[i].Alpha >= 32 ? 255 : px[i].Alpha * 255 / 32)};
        ASSERT_EQ(d.pixels[i], colour) << i;
    }
}

// A malformed body, with a fragment of the error text expected for it.
struct BadRecord {
    const char* name;
    Bytes body;
    const char* reason;
};

// Writes two zero words, then width and height, each as a 32-bit value; a negative side keeps its
// two's-complement bits. No row offsets follow.
Bytes Header(int32_t w, int32_t h) {
    Bytes b;
    for (int32_t v : {0, 0, w, h}) PutU32(b, uint32_t(v));
    return b;
}

// Appends b to a copy of a.
Bytes Concat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class BadRecordTest : public testing::TestWithParam<BadRecord> {};

TEST_P(BadRecordTest, IsRefusedWithItsReason) {
    // Passes a limit of 1 << 20 = 1048576 pixels, so over_pixel_limit can exceed it with a short
    // record.
    const Decoded d = Decode(GetParam().body, TestPalette(), 1 << 20);
    ASSERT_TRUE(d.error);
    // Only a fragment of the message is checked, so the rest of its wording may change.
    EXPECT_NE(d.error->find(GetParam().reason), std::string::npos) << *d.error;
}

// In over_pixel_limit, 4096 x 300 = 1228800 exceeds 1 << 20. In palette_past_record, the 22-byte
// record's first row offset, 99, lies past its 20 bytes of header and one-entry table, and the
// error names a palette too. In run_past_image_end, width 2 and one row hold 2 pixels, but the run
// asks for 3. In alpha_run_past_end, a skip of 2 plus an alpha run of 2 needs 4 pixels in a 3 x 1
// image.
INSTANTIATE_TEST_SUITE_P(
    Records, BadRecordTest,
    testing::Values(
        BadRecord{"shorter_than_header", Bytes(15, 0), "shorter than its 16-byte header"},
        BadRecord{"negative_width", Body(-1, {{0x81, 1}}), "negative size"},
        BadRecord{"negative_height", Header(4, -2), "negative size"},
        // The TGA header holds 16 bits per side.
        BadRecord{"wider_than_tga", Concat(Header(70000, 0), {}), "too large"},
        BadRecord{"over_pixel_limit", Body(4096, std::vector<Bytes>(300, Bytes{0})), "too large"},
        // 100 rows need 400 bytes of offsets after the header; the record has 4.
        BadRecord{"row_table_past_record", Concat(Header(4, 100), {0xA0, 0x01, 0, 0}),
                  "row-offset table that runs past"},
        BadRecord{"palette_past_record", Concat(Header(4, 1), {99, 0, 0, 0, 0x81, 1}),
                  "row-offset table and palette that runs past"},
        BadRecord{"run_past_image_end", Body(2, {{0x83, 1}}), "running past the image's end"},
        BadRecord{"alpha_run_past_end", Body(3, {{0xC2, 0x02, 9, 1}}),
                  "running past the image's end"},
        BadRecord{"zero_width_with_pixels", Body(0, {{0x81, 1}}), "running past the image's end"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ImageDecode, RowOffsetPastTheRecordIsRefused) {
    // Two rows without a palette (24 = 16 + 2 x 4); row 1 would start at byte 200 of 26.
    const Decoded d = Decode(Concat(Header(4, 2), {24, 0, 0, 0, 200, 0, 0, 0, 0x81, 1}));
    ASSERT_TRUE(d.error);
    // The message names the row and the record's length.
    EXPECT_NE(d.error->find("row 1 starting past its 26 bytes"), std::string::npos) << *d.error;
    // A row offset equal to the record's length, 26, is accepted; that row then holds no codes.
    EXPECT_FALSE(Decode(Concat(Header(4, 2), {24, 0, 0, 0, 26, 0, 0, 0, 0x81, 1})).error);
}

// Height 0 with no table bytes is accepted, the header is still filled in, and no pixels are
// produced.
TEST(ImageDecode, HeightZeroNeedsNoRows) {
    const Decoded d = Decode(Header(5, 0));
    ASSERT_FALSE(d.error);
    EXPECT_EQ(d.header.Width, 5);
    EXPECT_TRUE(d.pixels.empty());
}

// --- Whole entries through the walk: names, log lines, TGA files ---------------------------

class ExportTest : public testing::Test, protected ExtractorFixture {
  protected:
    // Builds the cache from the entries, writes it under the fixture's temporary directory, then
    // extracts it.
    void Run(const std::vector<CacheEntry>& root) {
        WriteCache(dir.Path(), BuildCache(root));
        Extract();
    }
    // Reads the v3d_cache header and data files that WriteCache produced; messages go to Recorder.
    void Extract() {
        dravik::ExtractCache(ws, dir.Path() / "v3d_cache/v3d.hdr", dir.Path() / "v3d_cache/v3d.dat",
                             Recorder());
    }
    // Every image made here has its own palette with index 1 set to blue 0x001F, so its output
    // does not depend on any entry palette file.
    static CacheImage Image(int32_t w, std::vector<Bytes> rows, int32_t keyX = 0,
                            int32_t keyY = 0) {
        CacheImage img;
        img.KeyX = keyX;
        img.KeyY = keyY;
        img.Width = w;
        img.Height = int32_t(rows.size());
        img.Rows = std::move(rows);
        Palette565 own{};
        own[1] = 0x001F;
        img.Palette = own;
        return img;
    }
};

TEST_F(ExportTest, WritesTopDownTgaWithNumberedNamesAndLogLines) {
    CacheEntry first{WeaponInfo(0), 1, 1, {Image(1, {{0x81, 1}})}, {}};
    // Two rows of two cells, holes at (0, 0) and (1, 1).
    CacheEntry second{WeaponInfo(0),
                      2,
                      2,
                      {std::nullopt, Image(2, {{0x81, 1}, {0x3F, 1}}, -3, 7), Image(1, {{0x81, 1}}),
                       std::nullopt},
                      {}};
    // Entries are numbered in walk order, which gives the first eight digits of each name; the
    // next fields are row and column. Holes produce neither a file nor a log line.
    Run({first, second});
    EXPECT_EQ(Lines(), (std::vector<std::string>{
                           "[LOG] File:\"00000000_0000_0000.tga\"",
                           "[LOG] KeyX:0, KeyY:0, Width:1, Height:1",
                           "[LOG] File:\"00000001_0000_0001.tga\"",
                           "[LOG] KeyX:-3, KeyY:7, Width:2, Height:2",
                           "[LOG] File:\"00000001_0001_0000.tga\"",
                           "[LOG] KeyX:0, KeyY:0, Width:1, Height:1",
                       }));
    // The hole at row 0, column 0 of the second entry leaves no file.
    EXPECT_FALSE(std::filesystem::exists(Out("00000001_0000_0000.tga")));
    const auto tga = kd::ReadWholeFile(Out("00000001_0000_0001.tga"));
    // An 18-byte TGA header comes first: type 2, width and height 2 as 16-bit values, 32 bits per
    // pixel, and descriptor 0x28 for top-left origin with 8 alpha bits. Then come the BGRA pixels.
    // Row 0 is opaque blue and an unwritten clear pixel. Row 1 is blue with alpha 31 x 255 / 32 =
    // 247, then a clear pixel.
    const Bytes expected = {0,   0, 2, 0,   0,    0,   0, 0, 0,   0, 0, 0, 2,
                            0,   2, 0, 32,  0x28, 248, 0, 0, 255, 0, 0, 0, 0,  // row 0 at the top
                            248, 0, 0, 247, 0,    0,   0, 0};                  // row 1
    EXPECT_EQ(tga, expected);
    // Only the three files written are counted, not the holes.
    EXPECT_EQ(ws.imagesWritten, 3);
}

TEST_F(ExportTest, HeightZeroWritesAHeaderOnlyFile) {
    Run({{WeaponInfo(0), 1, 1, {Image(3, {})}, {}}});
    // The header alone: width 3 in bytes 12 and 13, height 0, and no pixel bytes.
    EXPECT_EQ(kd::ReadWholeFile(Out("00000000_0000_0000.tga")),
              (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0, 32, 0x28}));
    // Still one file line and one dimensions line.
    EXPECT_EQ(Lines().size(), 2u);
}

TEST_F(ExportTest, MissingExportDirectoryIsCreatedWithItsParents) {
    // Three missing levels below the temporary directory; the trailing slash matters because file
    // names are appended directly to exportDir.
    ws.exportDir = (dir.Path() / "a" / "b" / "c").string() + "/";
    Run({{WeaponInfo(0), 1, 1, {Image(1, {{0x81, 1}})}, {}}});
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "a/b/c/00000000_0000_0000.tga"));
    // Creating the directories logs no error.
    EXPECT_TRUE(Errors().empty());
}

// Neither the cache nor the export directory is held to 260 characters.
TEST_F(ExportTest, PathsBeyond260CharactersAreReadAndWritten) {
    const auto deep =
        dir.Path() / std::string(100, 'g') / std::string(100, 'h') / std::string(100, 'i');
    ws.exportDir = (deep / std::string(100, 'o')).string() + "/";
    // Over 400 characters, well past 260.
    ASSERT_GT(ws.exportDir.size(), 400u);
    WriteCache(deep, BuildCache({{WeaponInfo(0), 1, 1, {Image(1, {{0x81, 1}})}, {}}}));
    dravik::ExtractCache(ws, deep / "v3d_cache/v3d.hdr", deep / "v3d_cache/v3d.dat", Recorder());
    EXPECT_TRUE(Errors().empty()) << testing::PrintToString(Errors());
    // 18 header bytes plus one 4-byte pixel.
    EXPECT_EQ(kd::ReadWholeFile(ws.exportDir + "00000000_0000_0000.tga").size(), 18u + 4u);
}

TEST_F(ExportTest, UncreatableFileIsLoggedAndTheWalkGoesOn) {
    // Because "blocked" is a regular file, no file can be created beneath it.
    kd::WriteWholeFile(dir.Path() / "blocked", Bytes{1});  // a file where the folder should be
    ws.exportDir = (dir.Path() / "blocked").string() + "/";
    // Two cells, so the second failure shows the walk goes on after the first.
    Run({{WeaponInfo(0), 2, 1, {Image(1, {{0x81, 1}}), Image(1, {{0x81, 1}})}, {}}});
    const std::string path = (dir.Path() / "blocked").string() + "/00000000_0000_000";
    // Each failed create logs one error with the full path; path stops before the last digit, so
    // the two expected lines differ only there.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"[ERROR] create \"" + path + "0.tga\" fails.",
                                                  "[ERROR] create \"" + path + "1.tga\" fails."}));
    EXPECT_EQ(Files().size(), 2u);
    // Failed creates are not counted as written.
    EXPECT_EQ(ws.imagesWritten, 0);
}

TEST_F(ExportTest, BrokenRecordIsSkippedAndTheNextImageWritten) {
    // Each case puts a different broken record in cell 0 and a good record in cell 1 of a 2 x 1
    // table.
    struct Case {
        const char* name;
        std::function<uint32_t(CacheWriter&)> cell;  // position of the broken record
        const char* error;
    } cases[] = {
        {"beyond_dat", [](CacheWriter& w) { return uint32_t(w.Dat.size() + 1000); },
         "lies beyond the end of v3d.dat"},
        {"past_dat_end",
         [](CacheWriter& w) {
             // The broken record starts at the current end of Dat, where its 16-bit length is
             // written.
             const uint32_t at = uint32_t(w.Dat.size());
             PutU16(w.Dat, 500);  // claims 500 bytes; the file ends before
             w.Dat.resize(w.Dat.size() + 20, 0x81);
             return at;
         },
         "runs past the end of v3d.dat"},
        {"short_header", [](CacheWriter& w) { return w.AddRecord(Bytes(10, 1)); },
         "shorter than its 16-byte header"},
    };
    for (const Case& c : cases) {
        // A fresh fixture per case, so directories, logs and counts never mix between cases.
        ExtractorFixture f;
        CacheWriter w;
        const uint32_t good = w.AddRecord(Image(1, {{0x81, 1}}).Body());
        const uint32_t info = w.AddInfo(WeaponInfo(0));
        const uint32_t bad = c.cell(w);
        // bad is listed first, so the good image is cell 1 and is named 00000000_0000_0001.tga.
        const uint32_t table = w.AddTable(2, 1, {bad, good});
        // One slot followed by an empty terminator slot.
        w.SetIndex({{info, table, 0}, {}});
        WriteCache(f.dir.Path(), {w.Hdr, w.Dat});
        dravik::ExtractCache(f.ws, f.dir.Path() / "v3d_cache/v3d.hdr",
                             f.dir.Path() / "v3d_cache/v3d.dat", f.Recorder());
        const auto errors = f.Errors();
        ASSERT_EQ(errors.size(), 1u) << c.name;
        // The empty %s leaves a trailing space, which makes the match end at the number, so a
        // position that merely begins with bad's digits cannot match.
        EXPECT_NE(errors[0].find(dravik::Format("Image record at %u %s", bad, "")),
                  std::string::npos)
            << errors[0];
        EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
        // The broken cell writes no file.
        EXPECT_FALSE(std::filesystem::exists(f.Out("00000000_0000_0000.tga"))) << c.name;
        EXPECT_TRUE(std::filesystem::exists(f.Out("00000000_0000_0001.tga"))) << c.name;
    }
}

TEST_F(ExportTest, ImageTablesWithoutCellsVisitNothing) {
    // One side 0 or negative and the other huge: no cell, no loop over the huge side.
    const std::pair<int32_t, int32_t> sizes[] = {
        {0, 0x7FFFFFFF}, {0x7FFFFFFF, 0}, {-1, -1}, {-5, 3}};
    CacheWriter w;
    const uint32_t info = w.AddInfo(WeaponInfo(0));
    std::vector<RawSlot> slots;
    // None of these tables gets any cells, since columns x rows is never positive here.
    for (auto [columns, rows] : sizes) slots.push_back({info, w.AddTable(columns, rows, {}), 0});
    // An empty slot ends the index list.
    slots.push_back({});
    w.SetIndex(slots);
    WriteCache(dir.Path(), {w.Hdr, w.Dat});
    Extract();
    // No log lines at all: neither file names nor errors for these tables.
    EXPECT_TRUE(Lines().empty());
    // The walk still reports completion.
    EXPECT_EQ(progress.back(), 100);
}

TEST_F(ExportTest, ImageTableLargerThanTheFileIsAnError) {
    CacheWriter w;
    const uint32_t info = w.AddInfo(WeaponInfo(0));
    const uint32_t table = w.AddTable(1000, 1000, {});
    w.SetIndex({{info, table, 0}, {}});
    WriteCache(dir.Path(), {w.Hdr, w.Dat});
    Extract();
    EXPECT_EQ(
        Errors(),
        std::vector<std::string>{dravik::Format(
            "[ERROR] Image table at %u (1000 x 1000 cells) runs past the end of v3d.hdr.", table)});
}

TEST_F(ExportTest, BytesOfAnEarlierRecordNeverReachALaterImage) {
    // The first record leaves white indices behind in the reused record buffer; the second
    // one's literal run lacks its last three operands, which must read as index 0 (black).
    std::vector<PalColour> colours(5);
    // The entry palette comes from mypal/weapon/0.pal, the name for WeaponInfo(0). Index 1 comes
    // out red and index 4 white, while index 0 stays all zero.
    colours[1] = {0, 0, 255};
    colours[4] = {255, 255, 255};
    ws.packages.Add("pal", dravik::MakeMemoryPackage({{"mypal/weapon/0.pal", BuildPal(colours)}}));
    // Width 1 needs only the first code; the 60 extra bytes of index 4 just fill the record with
    // white indices.
    CacheImage first = Image(1, {Concat({0x81, 4}, Bytes(60, 4))});
    // Without its own palette, each image uses the entry palette loaded from the file above.
    first.Palette.reset();
    // A literal run of 4 with only one operand present, so its last three must read as index 0.
    CacheImage second = Image(4, {{0x44, 1}});
    second.Palette.reset();
    Run({{WeaponInfo(0), 2, 1, {first, second}, {}}});
    // The first image is a single white pixel: 248, 252, 248, 255.
    EXPECT_EQ(
        kd::ReadWholeFile(Out("00000000_0000_0000.tga")),
        (Bytes{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 32, 0x28, 248, 252, 248, 255}));
    const auto tga = kd::ReadWholeFile(Out("00000000_0000_0001.tga"));
    ASSERT_EQ(tga.size(), 18u + 16u);
    // Red, then three opaque blacks from index 0, not white from the earlier record's bytes.
    EXPECT_EQ(Bytes(tga.begin() + 18, tga.end()),
              (Bytes{0, 0, 248, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}));
}

TEST_F(ExportTest, WorkBuffersOnlyGrow) {
    // 60000 opaque pixels of index 1 make the first image the larger.
    std::vector<CachePixel> big(300 * 200, {32, 1});
    Run({{WeaponInfo(0), 2, 1, {CacheImage::Encode(300, 200, big), Image(1, {{0x81, 1}})}, {}}});
    // 300 x 200 x 4 = 240000 bytes remain after the 1 x 1 image, so the pixel buffer was not
    // shrunk.
    EXPECT_EQ(ws.PixelBuffer.Size(), 300u * 200u * 4u);
    EXPECT_EQ(ws.RowTable.Size(), 2048u);
    EXPECT_EQ(ws.RecordBuffer.Size(), 65536u);
}

}  // namespace
