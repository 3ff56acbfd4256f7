// Writes seed inputs for the extractor's fuzz corpora from the fixture builders.
#include <cstdio>
#include <filesystem>
#include <string>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"
#include "kd/file_io.h"

using namespace fixture;
namespace fs = std::filesystem;

namespace {

// Joins a cache header and its data into one fuzz input. PutU32 writes the header's length first,
// so the input records where the header ends and the data begins.
Bytes CacheInput(const Bytes& hdr, const Bytes& dat) {
    Bytes out;
    PutU32(out, uint32_t(hdr.size()));
    out.insert(out.end(), hdr.begin(), hdr.end());
    out.insert(out.end(), dat.begin(), dat.end());
    return out;
}

// A 7 x 6 image. Column 0 gets first byte 0, row 1 gets 17 and every other pixel gets 32. The
// second byte is 1 for x < 4 and x*3+y beyond that, so x=5, y=2 gives 17. `ownPalette` decides
// whether a 256-entry palette is embedded.
CacheImage SmallImage(bool ownPalette) {
    std::vector<CachePixel> px;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 7; ++x)
            px.push_back({uint8_t(x == 0 ? 0 : y == 1 ? 17 : 32), uint8_t(x < 4 ? 1 : x * 3 + y)});
    Palette565 pal{};
    for (int i = 0; i < 256; ++i) pal[size_t(i)] = uint16_t(i * 257);
    CacheImage img = CacheImage::Encode(7, 6, px, ownPalette ? std::optional(pal) : std::nullopt);
    img.Rows[2].insert(img.Rows[2].begin(), {0x40, 0x80, 5, 0xC0});  // the do-nothing codes
    return img;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dravik_fuzz_seeds CORPUS_DIR\n");
        return 1;
    }
    const fs::path root = argv[1];
    // Creates the target's folder before each write, so seeds for any target can be written in any
    // order.
    auto put = [&](const std::string& target, const std::string& name, const Bytes& bytes) {
        fs::create_directories(root / target);
        kd::WriteWholeFile(root / target / name, bytes);
    };

    CacheEntry leaf{EquipInfo(1, 0), 2, 1, {SmallImage(false), std::nullopt}, {}};
    // withOwn lists leaf in its last field, and BuildCache receives leaf again at the top level.
    // This gives the nested tree the seed is named for.
    CacheEntry withOwn{WeaponInfo(0), 1, 2, {SmallImage(true), SmallImage(false)}, {leaf}};
    const CacheFiles good = BuildCache({withOwn, leaf});
    put("dravik_cache", "nested_tree", CacheInput(good.Hdr, good.Dat));

    CacheWriter cyclic;
    const uint32_t info = cyclic.AddInfo(WeaponInfo(0));
    const uint32_t table = cyclic.AddTable(1, 1, {cyclic.AddRecord(SmallImage(false).Body())});
    // Two identical index rows point at the same info and table, each followed by an all-zero row.
    cyclic.SetIndex({{info, table, 2}, {0, 0, 0}, {info, table, 2}, {0, 0, 0}});
    put("dravik_cache", "cyclic_index", CacheInput(cyclic.Hdr, cyclic.Dat));

    CacheWriter empty;
    // An index that holds only the all-zero row, with no entries before it.
    empty.SetIndex({{0, 0, 0}});
    put("dravik_cache", "terminator_only", CacheInput(empty.Hdr, empty.Dat));

    // A leading length byte of 0 gives an empty entry record, so the whole rest of the input is
    // the .pal file.
    put("dravik_pal", "weapon_16", [] {
        Bytes in = {0};
        const Bytes pal = BuildPal(std::vector<PalColour>(16, {255, 128, 7}));
        in.insert(in.end(), pal.begin(), pal.end());
        return in;
    }());
    put("dravik_pal", "equip_skip_300", [] {
        const Bytes info = EquipInfo(25, 3);
        // The length byte equals the record's size, so the target copies the whole equip record
        // before the .pal bytes.
        Bytes in = {uint8_t(info.size())};
        in.insert(in.end(), info.begin(), info.end());
        const Bytes pal = BuildPal(std::vector<PalColour>(256, {1, 2, 3}), 300, 12);
        in.insert(in.end(), pal.begin(), pal.end());
        return in;
    }());

    // Bytes of the string without a terminating zero, the way a file on disk would hold them.
    auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
    // CRLF line ends, a lowercase section and a backslash inside a name.
    put("dravik_config", "two_names",
        text("[wdf]\r\nnum=2\r\nname0=mypal.wdf\r\nname1=extra\\pal.wdf\r\n"));
    // A comment line, an uppercase section, spaces around '=' and a count far above the names
    // present, which stop at name64.
    put("dravik_config", "num_100",
        text("; packages\n[WDF]\nNUM = 100\nname63=last\nname64=never\n"));
    // The same num key in an earlier section comes before the section that matters, and the name
    // is in quotes.
    put("dravik_config", "quoted",
        text("[other]\nnum=3\n[wdf]\nnum=1\nname0=\"with space.wdf\"\n"));
    return 0;
}
