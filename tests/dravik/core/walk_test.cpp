/*
 * Builds small cache files by hand and checks how ExtractCache walks their slot index: the order
 * and sequence numbers of the visited entries, the progress values it reports, and the error lines
 * it logs for cycles, shared or overlapping child lists, lists that run off the end and indexes
 * outside the file. Each run writes v3d.hdr and v3d.dat through the fixture, extracts with its
 * Recorder, then reads back Files(), progress and Errors(). Further tests cover a 100000-deep
 * chain of lists, files that are missing or carry a wrong magic, and reads through CacheFile's
 * window in any order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "builders/cache_builder.h"
#include "dravik/core/cache.h"
#include "tests/support/dravik_test_util.h"

using namespace fixture;
using dravik::ExtractCache;

namespace {

// A cache whose every entry has one 1 x 1 image, so that each visit leaves a "File:" line
// naming its sequence number. Slots are given raw: A..Z name entries, '.' a terminator.
struct SlotPlan {
    // Any character other than '.' makes an entry; the letter only names the slot in the cases
    // below.
    char kind;  // letter: entry, '.': terminator
    // Slot index of the entry's child list; 0, the default, gives the entry no children, as B in
    // the nested case shows.
    uint32_t FirstChild = 0;
};

// Every entry slot gets the same info and the same one-record table, so each visit yields one
// image file; indexSize, when given, is passed to SetIndex so the index can claim more or fewer
// bytes than its slots fill.
CacheWriter RawCache(const std::vector<SlotPlan>& plan, std::optional<uint32_t> indexSize = {}) {
    CacheWriter w;
    CacheImage img;
    img.Width = img.Height = 1;
    img.Rows = {{0x81, 1}};
    const uint32_t info = w.AddInfo(WeaponInfo(0));
    const uint32_t table = w.AddTable(1, 1, {w.AddRecord(img.Body())});
    std::vector<RawSlot> slots;
    for (const SlotPlan& s : plan)
        slots.push_back(s.kind == '.' ? RawSlot{} : RawSlot{info, table, s.FirstChild});
    w.SetIndex(slots, indexSize);
    // A claimed size beyond the 12 bytes of each slot is backed by padding appended to the header,
    // so the index still lies inside the file: remainder_ignored claims 6 * 12 + 11 = 83 bytes for
    // 6 slots and gets 11 extra bytes.
    if (indexSize && *indexSize > slots.size() * 12)
        w.Hdr.resize(w.Hdr.size() + *indexSize - slots.size() * 12);
    return w;
}

std::vector<std::string> FileLines(std::initializer_list<int> sequences) {
    std::vector<std::string> out;
    // %.8d pads the sequence number to eight digits: 4 gives [LOG] File:"00000004_0000_0000.tga".
    for (int s : sequences) out.push_back(dravik::Format("[LOG] File:\"%.8d_0000_0000.tga\"", s));
    return out;
}

// The expected values follow one counter that each slot read advances by one, entry or terminator:
// an entry's file carries the counter before it, and progress after each entry and each list's end
// is counter * 100 / slot count, rounded down.
struct WalkCase {
    const char* name;
    std::vector<SlotPlan> slots;
    std::optional<uint32_t> indexSize;
    std::vector<std::string> files;
    std::vector<int> progress;
    std::vector<std::string> errors;  // each expected error line contains this text
};

class WalkTest : public testing::TestWithParam<WalkCase>, protected ExtractorFixture {};

TEST_P(WalkTest, VisitsEntriesInOrderWithSequenceNumbers) {
    const WalkCase& c = GetParam();
    const CacheWriter w = RawCache(c.slots, c.indexSize);
    WriteCache(dir.Path(), {w.Hdr, w.Dat});
    ExtractCache(ws, dir.Path() / "v3d_cache/v3d.hdr", dir.Path() / "v3d_cache/v3d.dat",
                 Recorder());
    EXPECT_EQ(Files(), c.files);
    EXPECT_EQ(progress, c.progress);
    const auto errors = Errors();
    // The ASSERT stops before the loop indexes past the shorter vector; each expected error is a
    // substring of the logged line at the same position.
    ASSERT_EQ(errors.size(), c.errors.size()) << testing::PrintToString(errors);
    for (size_t i = 0; i < errors.size(); ++i)
        EXPECT_NE(errors[i].find(c.errors[i]), std::string::npos) << errors[i];
}

// In nested, A uses counter 0, its list at slot 3 gives C 1, D 2 and a terminator 3, then B 4 and
// the root terminator 5; progress is 1..6 * 100 / 6 = 16, 33, 50, 66, 83, 100. eleven_bytes claims
// 11 bytes, less than one slot, so nothing is walked; child_without_terminator reports 66 twice
// because the unterminated list ends without reading another slot.
INSTANTIATE_TEST_SUITE_P(
    Index, WalkTest,
    testing::Values(
        // Root A, B; A's children C, D: A C D B with 0 1 2 4, the counter ending at 6.
        WalkCase{"nested",
                 {{'A', 3}, {'B'}, {'.'}, {'C'}, {'D'}, {'.'}},
                 {},
                 FileLines({0, 1, 2, 4}),
                 {16, 33, 50, 66, 83, 100},
                 {}},
        WalkCase{"remainder_ignored",
                 {{'A', 3}, {'B'}, {'.'}, {'C'}, {'D'}, {'.'}},
                 6 * 12 + 11,
                 FileLines({0, 1, 2, 4}),
                 {16, 33, 50, 66, 83, 100},
                 {}},
        WalkCase{"terminator_only", {{'.'}}, {}, {}, {100}, {}},
        WalkCase{"no_slots", {}, {}, {}, {100}, {}},
        WalkCase{"eleven_bytes", {{'A'}}, 11, {}, {100}, {}},
        // A cycle: B's child list is the list B stands in.
        WalkCase{"cycle",
                 {{'A', 2}, {'.'}, {'B', 2}, {'.'}},
                 {},
                 FileLines({0, 1}),
                 {25, 50, 75, 100},
                 {"child list at slot 2 was already walked"}},
        // Two entries sharing one child list: walked under the first only.
        WalkCase{"shared_list",
                 {{'A', 3}, {'B', 3}, {'.'}, {'C'}, {'.'}},
                 {},
                 FileLines({0, 1, 3}),
                 {20, 40, 60, 80, 100},
                 {"child list at slot 3 was already walked"}},
        // A child list starting inside a list already walked would walk its tail again.
        WalkCase{"overlapping_lists",
                 {{'A'}, {'B', 1}, {'.'}},
                 {},
                 FileLines({0, 1}),
                 {33, 66, 100},
                 {"child list at slot 1 was already walked"}},
        WalkCase{"child_beyond_total",
                 {{'A', 99}, {'.'}},
                 {},
                 FileLines({0}),
                 {50, 100},
                 {"child list at slot 99 lies beyond the 2 slots"}},
        WalkCase{"no_terminator",
                 {{'A'}, {'B'}},
                 {},
                 FileLines({0, 1}),
                 {50, 100, 100},
                 {"runs off the end of the 2 slots"}},
        WalkCase{"child_without_terminator",
                 {{'A', 2}, {'.'}, {'C'}},
                 {},
                 FileLines({0, 1}),
                 {33, 66, 66, 100},
                 {"list at slot 2 runs off the end"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each entry at slot 2k points to the list at slot 2k + 2, so the chain nests 100000 lists deep;
// the walk must finish with no error and with progress that never goes backwards.
TEST(WalkDepth, DeeplyNestedListsNeitherOverflowNorSlowDown) {
    ExtractorFixture f;
    CacheWriter w;
    const uint32_t info = w.AddInfo(WeaponInfo(0));
    // The table holds no records; this test checks only errors and progress, not files.
    const uint32_t table = w.AddTable(0, 0, {});
    constexpr uint32_t kLists = 100000;  // each list: one entry whose child is the next list
    std::vector<RawSlot> slots;
    for (uint32_t k = 0; k < kLists; ++k) {
        // k = 0 gives slot 0 child 2 and slot 1 a terminator; the last entry, k = 99999, gets 0
        // and so no child list.
        slots.push_back({info, table, k + 1 < kLists ? 2 * k + 2 : 0});
        slots.push_back({});
    }
    w.SetIndex(slots);
    WriteCache(f.dir.Path(), {w.Hdr, w.Dat});
    ExtractCache(f.ws, f.dir.Path() / "v3d_cache/v3d.hdr", f.dir.Path() / "v3d_cache/v3d.dat",
                 f.Recorder());
    EXPECT_TRUE(f.Errors().empty());
    EXPECT_TRUE(std::is_sorted(f.progress.begin(), f.progress.end()));
    EXPECT_EQ(f.progress.back(), 100);
    EXPECT_EQ(f.progress.size(), 2 * kLists);  // after each entry and after each child list
}

// hdrMagic and datMagic replace the first four bytes of each file; the two flags say which file is
// removed before the run.
struct OpenCase {
    const char* name;
    const char* hdrMagic;
    const char* datMagic;
    bool hdrExists, datExists;
    const char* error;  // "%s" for the missing file's path
};

class CacheOpenTest : public testing::TestWithParam<OpenCase>, protected ExtractorFixture {};

TEST_P(CacheOpenTest, LogsOneErrorAndEndsTheRun) {
    const OpenCase& c = GetParam();
    CacheWriter w = RawCache({{'A'}, {'.'}});
    // Only four bytes are copied, so the terminating NUL of each literal stays out of the file.
    std::copy(c.hdrMagic, c.hdrMagic + 4, w.Hdr.begin());
    std::copy(c.datMagic, c.datMagic + 4, w.Dat.begin());
    WriteCache(dir.Path(), {w.Hdr, w.Dat});
    const auto hdr = dir.Path() / "v3d_cache/v3d.hdr", dat = dir.Path() / "v3d_cache/v3d.dat";
    if (!c.hdrExists) std::filesystem::remove(hdr);
    if (!c.datExists) std::filesystem::remove(dat);
    ExtractCache(ws, hdr, dat, Recorder());
    // Only the open errors contain %s; for the magic errors the path argument goes unused.
    const std::string missing = !c.hdrExists ? hdr.string() : dat.string();
    // Exactly one line, the error, must be logged and no out folder created; both_magics shows the
    // header's magic is checked before the data file's.
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"[ERROR] " + dravik::Format(c.error, missing.c_str())});
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "out"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, CacheOpenTest,
    testing::Values(OpenCase{"hdr_missing", "v3dh", "v3dd", false, true, "Open \"%s\" fails."},
                    OpenCase{"dat_missing", "v3dh", "v3dd", true, false, "Open \"%s\" fails."},
                    OpenCase{"hdr_magic", "v3dx", "v3dd", true, true, "v3d.hdr's flag error!"},
                    OpenCase{"both_magics", "xxxx", "yyyy", true, true, "v3d.hdr's flag error!"},
                    OpenCase{"dat_magic", "v3dh", "v3dH", true, true, "v3d.dat's flag error!"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both variants change a single word of a valid two-slot header and expect one error and no files.
TEST(CacheIndex, IndexOutsideTheFileIsAnErrorNotAnAllocation) {
    for (const bool sizeTooLarge : {false, true}) {
        ExtractorFixture f;
        CacheWriter w = RawCache({{'A'}, {'.'}});
        // The word just before the two 12-byte slots gets 0xFFFFFFF0, far more than the file
        // holds, which must be an error rather than a buffer of that size; the word at byte 8 is
        // set 100 bytes past the header's end, which must be reported as lying beyond it.
        if (sizeTooLarge)
            kd::StoreU32(w.Hdr.data() + w.Hdr.size() - 2 * 12 - 4, 0xFFFFFFF0u);
        else
            kd::StoreU32(w.Hdr.data() + 8, uint32_t(w.Hdr.size()) + 100);
        WriteCache(f.dir.Path(), {w.Hdr, w.Dat});
        ExtractCache(f.ws, f.dir.Path() / "v3d_cache/v3d.hdr", f.dir.Path() / "v3d_cache/v3d.dat",
                     f.Recorder());
        const auto errors = f.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(sizeTooLarge ? "runs past the end" : "lies beyond the end"),
                  std::string::npos);
        EXPECT_TRUE(f.Files().empty());
    }
}

// Reading v3d.dat through its read-ahead window gives the file's own bytes whatever the order
// of the reads: on along the file, back, far ahead, across the window's end, at and past the
// end of the file.
TEST(CacheFile, ViewsGiveTheFilesBytesInAnyOrder) {
    TempDir dir;
    std::vector<uint8_t> bytes(700'000);
    // Adding i / 251 shifts the pattern every 251 bytes, so a view taken from a wrong offset is
    // unlikely to match the right bytes.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 131 + i / 251);
    kd::WriteWholeFile(dir.Path() / "v3d.dat", bytes);
    dravik::CacheFile dat;
    ASSERT_TRUE(dat.Open(dir.Path() / "v3d.dat"));
    // The reads step along the file in pieces, jump back to 10, ahead to 500000 and back to
    // 300000, straddle the end, start at and past it, and finish with two 262144-byte blocks.
    const std::pair<uint64_t, size_t> reads[] = {
        {0, 2},          {2, 65535},      {65537, 2},  {65539, 100},    {262000, 2},
        {262002, 65535}, {10, 2},         {12, 20000}, {20000, 0},      {500000, 65537},
        {300000, 2},     {300002, 40000}, {699990, 2}, {699992, 65535}, {700000, 2},
        {800000, 10},    {699999, 1},     {0, 262144}, {262144, 262144}};
    for (const auto& [at, size] : reads) {
        const auto view = dat.View(at, size);
        // The expected size is what is left of the file: {699992, 65535} gets 8 bytes, {699999, 1}
        // gets 1, {700000, 2}, {800000, 10} and {20000, 0} get none.
        const size_t expected = at >= bytes.size() ? 0 : std::min<size_t>(size, bytes.size() - at);
        ASSERT_EQ(view.size(), expected) << at << " + " << size;
        if (expected > 0) {
            EXPECT_TRUE(std::equal(view.begin(), view.end(), bytes.begin() + std::ptrdiff_t(at)))
                << at << " + " << size;
        }
    }
}

}  // namespace
