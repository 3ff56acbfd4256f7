// A game folder for the extraction benchmarks: a cache of weapon entries cycling through
// `images`, and a package with one gradient palette for each of the four weapons.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"

namespace fixture {

inline void WriteBenchGame(const std::filesystem::path& dir, const std::vector<CacheImage>& images,
                           int entries, int columns, int rows) {
    std::vector<CacheEntry> list;
    for (int e = 0; e < entries; ++e) {
        CacheEntry entry{WeaponInfo(e % 4), columns, rows, {}, {}};
        for (int c = 0; c < columns * rows; ++c)
            entry.Cells.push_back(images[size_t(e + c) % images.size()]);
        list.push_back(std::move(entry));
    }
    WriteCache(dir, BuildCache(list));
    std::vector<PalColour> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[size_t(i)] = {uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)};
    std::map<std::string, Bytes> pals;
    for (int w = 0; w < 4; ++w)
        pals["mypal/weapon/" + std::to_string(w) + ".pal"] = BuildPal(colours);
    WriteZipPackage(dir / "mypal.wdf", pals);
}

}  // namespace fixture
