// A game folder for the extraction benchmarks: a cache of weapon entries cycling through
// `images`, and a package with one gradient palette for each of the four weapons.
#pragma once

#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "builders/cache_builder.h"
#include "builders/cache_package.h"

namespace fixture {

constexpr int kSpriteSide = 100;

// A sprite-like image: transparent surround, a body shaded by a smooth gradient (literal
// runs) with flat bands (repeat runs), a partly transparent rim and a soft shadow.
inline CacheImage SpriteImage(int seed) {
    std::mt19937 rng{uint32_t(seed)};
    std::vector<CachePixel> px(kSpriteSide * kSpriteSide);
    const double r = 38 + int(rng() % 8);
    const int band = 20 + int(rng() % 30);
    for (int y = 0; y < kSpriteSide; ++y)
        for (int x = 0; x < kSpriteSide; ++x) {
            const double d = std::hypot(x - 50.0, (y - 45.0) * 1.2);
            CachePixel& p = px[size_t(y * kSpriteSide + x)];
            if (d < r - 2) {
                const bool flat = y > band && y < band + 12;
                p = {32, uint8_t(flat ? 200 : 1 + int(d * 3 + x) % 190)};
            } else if (d < r) {
                p = {uint8_t(8 + int((r - d) * 10)), uint8_t(1 + int(d) % 190)};
            } else if (std::hypot((x - 50.0) / 2.0, y - 92.0) < 5) {
                p = {12, 0};
            }
        }
    return CacheImage::Encode(kSpriteSide, kSpriteSide, px);
}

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
