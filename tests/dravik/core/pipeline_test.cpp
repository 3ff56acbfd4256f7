// The pipeline's parts on their own: the index walk as a stream of items, the decoder as a
// pure function, the table of log texts, and the log's own write failures.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <thread>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"
#include "dravik/core/index.h"
#include "dravik/core/log.h"
#include "dravik/core/record.h"
#include "dravik/core/wfile.h"
#include "tests/support/dravik_test_util.h"

using namespace fixture;
using dravik::Message;
using dravik::Msg;

namespace {

// Encodes w x h opaque pixels (alpha 32) of one index into codes through the builder.
CacheImage Solid(int32_t w, int32_t h, uint8_t index) {
    std::vector<CachePixel> px(size_t(w * h), {32, index});
    return CacheImage::Encode(w, h, px);
}

// Walks `files` without writing anything; the items and what precedes them, as text.
struct Walked {
    std::vector<std::string> events;  // "item S R C", "line TEXT", in walk order
    std::vector<dravik::WalkItem> items;
    // Every progress value reported, from every Next call including the last.
    std::vector<int> progress;
    // EntriesReached, read once the walk has ended.
    int32_t entries = 0;
};

// Writes the cache to a temporary directory and drives the walk by hand; Open, CheckMagic and
// ReadIndex are called in that order here and must each report no failure before Next is called.
Walked Walk(const CacheFiles& files, const dravik::WPackages& packages) {
    TempDir dir;
    WriteCache(dir.Path(), files);
    dravik::IndexWalk walk(packages);
    Walked w;
    EXPECT_FALSE(walk.Open(dir.Path() / "v3d_cache/v3d.hdr"));
    EXPECT_FALSE(walk.CheckMagic());
    EXPECT_FALSE(walk.ReadIndex());
    dravik::WalkItem item;
    // Next returns false on its last call, but that call's progress and lines are gathered before
    // the loop stops, so lines after the last item are kept.
    for (bool more = true; more;) {
        more = walk.Next(item);
        w.progress.insert(w.progress.end(), item.progress.begin(), item.progress.end());
        for (const Message& m : item.before) w.events.push_back("line " + MessageText(m));
        if (!more) break;
        // Each item is recorded as sequence, row and column.
        w.events.push_back(dravik::Format("item %d %d %d", item.sequence, item.row, item.column));
        w.items.push_back(item);
    }
    w.entries = walk.EntriesReached();
    return w;
}

// The walk alone yields every image in file-name order, each with its entry's palette and the
// lines that belong before it; a listing or a count needs nothing more.
TEST(IndexWalk, YieldsItemsInOrderWithTheirEntrysPaletteAndLines) {
    dravik::WPackages packages;
    // Only index 1 of the pal file is set; 2.pal holds four bytes that are not a pal file.
    std::vector<PalColour> colours(2);
    colours[1] = {0, 0, 255};
    packages.Add("p",
                 dravik::MakeMemoryPackage({{"mypal/weapon/1.pal", BuildPal(colours)},
                                            {"mypal/weapon/2.pal", Bytes{'n', 'o', 'p', 'e'}}}));
    const CacheImage img = Solid(1, 1, 1);
    CacheEntry child{WeaponInfo(2), 1, 1, {img}, {}};
    // Cells 0 and 3 of a 2 x 2 table give items at (0, 0) and (1, 1); child, nested under first,
    // is walked right after it.
    CacheEntry first{WeaponInfo(1), 2, 2, {img, std::nullopt, std::nullopt, img}, {child}};
    // An entry with no cells yields neither an item nor a line.
    CacheEntry empty{WeaponInfo(3), 0, 0, {}, {}};
    CacheEntry last{WeaponInfo(1), 1, 1, {img}, {}};
    const Walked w = Walk(BuildCache({first, empty, last}), packages);

    // The not-a-pal line comes just before the child's only item, and the last entry's item
    // carries sequence 4.
    EXPECT_EQ(w.events, (std::vector<std::string>{
                            "item 0 0 0",
                            "item 0 1 1",
                            "line mypal/weapon\\2.pal is not a pal file.",
                            "item 1 0 0",
                            "item 4 0 0",
                        }));
    ASSERT_EQ(w.items.size(), 4u);
    EXPECT_TRUE(w.items[0].paletteFound);
    // Compares pointers: both items of one entry point at the same palette object.
    EXPECT_EQ(w.items[0].palette, w.items[1].palette);  // one palette per entry, shared
    // colours[1] loads as 0xF800.
    EXPECT_EQ((*w.items[0].palette)[1], 0xF800);
    EXPECT_FALSE(w.items[2].paletteFound);
    // A refused palette still comes as a pointer to an all-zero palette.
    EXPECT_EQ(*w.items[2].palette, dravik::EntryPalette{});
    EXPECT_NE(w.items[3].palette, w.items[0].palette);  // the same file, looked up afresh
    EXPECT_NE(w.items[0].position, w.items[1].position);
    EXPECT_EQ(w.entries, 4);
    EXPECT_EQ(w.progress.back(), 100);
    // Progress never goes down.
    EXPECT_TRUE(std::is_sorted(w.progress.begin(), w.progress.end()));
}

TEST(IndexWalk, LinesAfterTheLastItemCloseTheWalk) {
    CacheWriter w;
    const uint32_t info = w.AddInfo(WeaponInfo(0));
    const uint32_t table = w.AddTable(1, 1, {w.AddRecord(Solid(1, 1, 1).Body())});
    // Both slots share one entry; with no empty terminator, the list runs off its end, which is
    // reported only after the second item.
    w.SetIndex({{info, table, 0}, {info, table, 0}});  // no terminator
    const Walked walked = Walk({w.Hdr, w.Dat}, dravik::WPackages{});
    EXPECT_EQ(walked.events,
              (std::vector<std::string>{"item 0 0 0", "item 1 0 0",
                                        "line Index list at slot 0 runs off the end of the 2 "
                                        "slots."}));
    // Each of the two slots adds 50, and the closing call repeats 100.
    EXPECT_EQ(walked.progress, (std::vector<int>{50, 100, 100}));
}

// Each decoder owns nothing but the scratch it is given: decoders on two threads, each with
// its own scratch, give exactly what one decoder gives alone.
TEST(DecodeRecord, SeparateScratchMakesDecodersIndependent) {
    std::vector<Bytes> bodies;
    // Eight sizes from 20 x 10 to 69 x 31, each of one index, so each scratch is reused across
    // differing sizes.
    for (int i = 0; i < 8; ++i) bodies.push_back(Solid(20 + i * 7, 10 + i * 3, uint8_t(i)).Body());
    dravik::EntryPalette palette{};
    // Values reach 255 x 251 = 64005 without wrapping, so every index has a distinct colour.
    for (int i = 0; i < 256; ++i) palette[size_t(i)] = uint16_t(i * 251);

    auto decodeAll = [&](int rounds) {
        // One scratch per call, so the two threads share only bodies and palette, which are only
        // read.
        dravik::DecodeScratch scratch;
        std::vector<Bytes> out;
        for (int r = 0; r < rounds; ++r)
            for (const Bytes& body : bodies) {
                dravik::ImageHeader header;
                EXPECT_FALSE(dravik::DecodeRecord(body, palette, scratch, dravik::kDefaultMaxPixels,
                                                  header));
                const uint8_t* p = scratch.PixelBuffer.Data();
                // Copies the pixels out before the next decode reuses the scratch.
                out.emplace_back(p, p + size_t(header.Width * header.Height) * 4);
            }
        return out;
    };
    const std::vector<Bytes> alone = decodeAll(1);
    std::vector<Bytes> a, b;
    std::thread ta([&] { a = decodeAll(50); });
    std::thread tb([&] { b = decodeAll(50); });
    ta.join();
    tb.join();
    for (size_t k = 0; k < a.size(); ++k) {
        // Output k came from body k % 8, since each round decodes the eight bodies in order.
        ASSERT_EQ(a[k], alone[k % alone.size()]) << k;
        ASSERT_EQ(b[k], alone[k % alone.size()]) << k;
    }
}

TEST(DecodeRecord, FailureIsACodeWithArgumentsForTheRecordsLine) {
    CacheImage img;
    img.Width = 2;
    img.Height = 2;
    img.Rows = {{0x82, 1}, {0x83, 1}};  // row 1 runs past the image's end
    dravik::DecodeScratch scratch;
    dravik::ImageHeader header;
    // The palette plays no part in this failure.
    auto failure = dravik::DecodeRecord(img.Body(), {}, scratch, dravik::kDefaultMaxPixels, header);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->code, Msg::RowPastImageEnd);
    // Prepend adds the record's position, which starts the line's text.
    EXPECT_EQ(MessageText(failure->Prepend(int64_t(4096))),
              "Image record at 4096 has row 1 running past the image's end.");
}

TEST(Messages, ArgumentsTakeTheirTextsConversions) {
    struct Case {
        Message message;
        const char* text;
    } cases[] = {
        {Message(Msg::File, 12, 0, 3), "File:\"00000012_0000_0003.tga\""},
        {Message(Msg::File, 123456789, 10000, 7), "File:\"123456789_10000_0007.tga\""},
        {Message(Msg::Dimensions, -3, 7, 0, 2147483647),
         "KeyX:-3, KeyY:7, Width:0, Height:2147483647"},
        {Message(Msg::RecordBeyondDat, uint32_t(4294967295u)),
         "Image record at 4294967295 lies beyond the end of v3d.dat."},
        {Message(Msg::OpenFails, ""), "Open \"\" fails."},
        {Message(Msg::NotPalFile, "mypal/equip\\25_3.pal"),
         "mypal/equip\\25_3.pal is not a pal file."},
        {Message(Msg::CreateFails, "/out/100%d/a.tga"), "create \"/out/100%d/a.tga\" fails."},
        {Message(Msg::TableCellsPastEnd, 40, -1, 1000),
         "Image table at 40 (-1 x 1000 cells) runs past the end of v3d.hdr."},
    };
    // Numbers are padded to 8 and 4 digits but print in full when longer, and a %d inside a string
    // argument is printed as it stands.
    for (const Case& c : cases) EXPECT_EQ(MessageText(c.message), c.text);
    EXPECT_EQ(dravik::SeverityOf(Msg::File), dravik::Severity::Info);
    EXPECT_EQ(dravik::SeverityOf(Msg::CloseAllDataFile), dravik::Severity::Info);
    EXPECT_EQ(dravik::SeverityOf(Msg::IndexHoldsNoImage), dravik::Severity::Error);
}

// Numbers take the text printf gives them, for every sign, size and zero padding.
TEST(Messages, NumbersAreWrittenAsPrintfWritesThem) {
    const int64_t values[] = {0,         7,          -5,        123456789, -123456789, INT32_MIN,
                              INT32_MAX, UINT32_MAX, INT64_MIN, INT64_MAX, -1,         100000000};
    char want[160];
    for (const int64_t v : values) {
        // printf gets the same value as long long, and as unsigned long long for the record
        // position, so -1 prints there as 18446744073709551615.
        const long long n = v;
        std::snprintf(want, sizeof want, "File:\"%.8lld_%.4lld_%.4lld.tga\"", n, n, n);
        EXPECT_EQ(MessageText(Message(Msg::File, v, v, v)), want) << v;
        std::snprintf(want, sizeof want, "KeyX:%lld, KeyY:0, Width:0, Height:0", n);
        EXPECT_EQ(MessageText(Message(Msg::Dimensions, v, 0, 0, 0)), want) << v;
        std::snprintf(want, sizeof want, "Image record at %llu lies beyond the end of v3d.dat.",
                      static_cast<unsigned long long>(n));
        EXPECT_EQ(MessageText(Message(Msg::RecordBeyondDat, v)), want) << v;
    }
}

TEST(Log, AFailedWriteIsKnownWithItsReason) {
    dravik::Log full;
    // /dev/full opens normally, but every write to it fails with ENOSPC.
    ASSERT_TRUE(full.Open("/dev/full"));
    full.Write(Message(Msg::CloseAllDataFile));
    EXPECT_FALSE(full.WriteFailed());  // still in the stream's buffer
    full.Close();
    EXPECT_TRUE(full.WriteFailed());
    // The errno of the failed write is kept for the caller.
    EXPECT_EQ(full.WriteErrno(), ENOSPC);

    TempDir dir;
    dravik::Log fine;
    ASSERT_TRUE(fine.Open(dir.Path() / "log.txt"));
    fine.Write(Message(Msg::HdrFlag));
    fine.Close();
    EXPECT_FALSE(fine.WriteFailed());
    // HdrFlag is an error-level message, so it is written with the [ERROR] prefix.
    EXPECT_EQ(ReadLogLines(dir.Path() / "log.txt"),
              std::vector<std::string>{"[ERROR] v3d.hdr's flag error!"});
}

}  // namespace
