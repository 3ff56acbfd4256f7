// Writes a cache for measuring whole dravik-cli runs: DIR/v3d_cache/v3d.hdr and v3d.dat and
// DIR/mypal.wdf. ENTRIES entries of COLUMNS x ROWS images of SIDE x SIDE pixels, every pixel
// opaque and its own literal, so that a record holds about one byte a pixel (SIDE 250 makes
// records of ~64 kB: 16,800 of them fill 1 GiB). SIDE "sprite" gives the extraction benchmark's
// own images instead, for profiling a whole run of it.
// Usage: dravik_make_cache DIR ENTRIES COLUMNS ROWS SIDE|sprite
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_game.h"

using namespace fixture;

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("Usage: dravik_make_cache DIR ENTRIES COLUMNS ROWS SIDE|sprite\n", stderr);
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    const int entries = std::atoi(argv[2]), columns = std::atoi(argv[3]), rows = std::atoi(argv[4]),
              side = std::atoi(argv[5]);
    std::vector<CacheImage> images;
    if (std::string(argv[5]) == "sprite")
        for (int k = 0; k < 16; ++k) images.push_back(SpriteImage(k));
    for (int k = 0; k < 8 && images.empty(); ++k) {
        std::vector<CachePixel> px(size_t(side * side));
        for (size_t i = 0; i < px.size(); ++i)
            px[i] = {32, uint8_t((i * 7 + i / size_t(side) * 3 + size_t(k)) % 251 + 1)};
        images.push_back(CacheImage::Encode(side, side, px));
    }
    WriteBenchGame(dir, images, entries, columns, rows);
    return 0;
}
