// Batches exported on several threads give the result of exporting their files in turn.
#include "kromby/cli/batch.h"

#include <gtest/gtest.h>

#include <mutex>

#include "kd/file_io.h"
#include "tests/kromby/cli/cli_run.h"
#include "tests/kromby/sprite/sprite_test_util.h"
#include "tests/support/temp_dir.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// CollisionGroups turns base paths into groups of indices, with groups ordered by their first
// index and indices ascending inside each group, as the third case shows. Case does not matter,
// "." and ".." parts are resolved, and the same name in two directories stays apart. A base that
// is a prefix of another shares its group. "he" and "hx" are joined only through "h", while "ha",
// "hb" and "hc" stay alone.
TEST(CollisionGroups, BasesThatCouldWriteOneFileShareAGroup) {
    const TempDir dir;
    const std::string a = dir / "a", b = dir / "b";
    const struct {
        std::vector<std::string> bases;
        std::vector<std::vector<size_t>> groups;
    } cases[] = {
        {{a + "/hero", a + "/mage"}, {{0}, {1}}},
        {{a + "/hero", a + "/hero1"}, {{0, 1}}},  // hero's 1000 is hero1's 000
        {{a + "/hero1", b + "/x", a + "/hero"}, {{0, 2}, {1}}},
        {{a + "/Hero", a + "/hERO"}, {{0, 1}}},
        {{a + "/hero", b + "/hero"}, {{0}, {1}}},
        {{a + "/./hero", a + "/x/../hero"}, {{0, 1}}},
        {{a + "/he", a + "/h", a + "/hx", a + "/g"}, {{0, 1, 2}, {3}}},
        {{a + "/ha", a + "/hb", a + "/hc"}, {{0}, {1}, {2}}},
    };
    // The first base is streamed so that a failure shows which case broke.
    for (const auto& c : cases) EXPECT_EQ(CollisionGroups(c.bases), c.groups) << c.bases[0];
}

// With 4 as the second argument, every index must be reported in ascending order, even though
// separate groups may be worked at the same time.
TEST(RunGroups, ReportsInOrderAndKeepsEachGroupInTurn) {
    const std::vector<std::vector<size_t>> groups = {{0, 3, 4}, {1}, {2, 5, 6, 7}, {8}, {9}};
    std::mutex mutex;
    std::vector<size_t> worked, reported;
    RunGroups(
        groups, 4,
        [&](size_t i) {
            // The work callback can run on several threads at once, so its shared vector is
            // guarded.
            const std::lock_guard lock(mutex);
            worked.push_back(i);
        },
        [&](size_t i) { reported.push_back(i); });
    EXPECT_EQ(reported, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Filters the worked order down to one group's members. It must equal the group as listed, so
    // each group's members are worked one after another in that order.
    for (const auto& g : groups) {
        std::vector<size_t> order;
        for (size_t i : worked)
            if (std::find(g.begin(), g.end(), i) != g.end()) order.push_back(i);
        EXPECT_EQ(order, g);
    }
}

// Directions of one frame of side × side pixels, each of one palette index from `index` on.
Bytes Plain(int index, int directions, int side) {
    // Direction d is filled with palette index index + d, so every direction of every sprite built
    // here gets its own colour.
    Sprite s;
    s.Header.Directions = directions;
    s.Header.FramesPerDirection = 1;
    s.Header.Width = s.Header.Height = side;
    s.Palette = DistinctPalette();
    for (int d = 0; d < directions; ++d)
        s.Frames.push_back(Frame::Encode(
            0, 0, side, side, std::vector<WasPixel>(size_t(side * side), Px(32, index + d))));
    return s.Build();
}

// Each line of the expected output names the file's first image, in argument order, whatever
// thread finished first.
TEST(KrombyCliBatch, FilesThatWriteTheSameNameEndAsInTurnAndReportInOrder) {
    TempDir dir;
    // "hero" writes hero10000.tga for its direction 16, and so does "hero1" for its first. The
    // first sprite is large, so that the second, on another thread, would finish first.
    std::vector<std::string> args = {"export", "--out", dir / "out"};
    std::string expectedOut;
    for (int i = 0; i < 12; ++i) {
        // The files "m2" to "m11" keep the other threads busy around the two colliding sprites.
        const std::string name = i == 0 ? "hero" : i == 1 ? "hero1" : "m" + std::to_string(i);
        kd::WriteWholeFile(dir.Path() / (name + ".was"),
                           Plain(i * 17, i == 0 ? 17 : 1, i == 0 ? 300 : 2));
        args.push_back(dir / (name + ".was"));
        expectedOut += "Exported " + std::string(i == 0 ? "17" : "1") + " frames as " +
                       dir / "out" + "/" + name + "0000.tga ...\n";
    }
    // Exporting each sprite alone gives two different hero10000.tga files. This lets the batch
    // result show which sprite wrote it last: the later argument must win.
    ASSERT_EQ(Cli({"export", dir / "hero.was", "--out", dir / "early"}).code, 0);
    ASSERT_EQ(Cli({"export", dir / "hero1.was", "--out", dir / "late"}).code, 0);
    const Bytes late = kd::ReadWholeFile(dir.Path() / "late" / "hero10000.tga");
    ASSERT_NE(late, kd::ReadWholeFile(dir.Path() / "early" / "hero10000.tga"));
    // The batch runs three times, so an order that depends on timing has several chances to show.
    // The output directory is removed between runs so each starts empty.
    for (int run = 0; run < 3; ++run) {
        const CliRun r = Cli(args);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, expectedOut);
        EXPECT_EQ(kd::ReadWholeFile(dir.Path() / "out" / "hero10000.tga"), late);
        fs::remove_all(dir.Path() / "out");
    }
}

}  // namespace
