// Colour reduction for palette formats: a palette chosen from a histogram of colours, and the
// nearest palette entry of any colour.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kd::img {

// An opaque colour as 0xRRGGBB.
using Rgb = uint32_t;

struct ColourCount {
    Rgb colour;
    uint64_t count;  // pixels of that colour; the weight it carries in the choice
};

// At most `maxColours` (>= 1) entries for `histogram` (distinct colours). When the colours fit
// they are the palette, exactly, in ascending order. Otherwise a weighted median cut, refined by
// a few Lloyd passes, so that the palette follows the pixels rather than the colour cube.
std::vector<Rgb> ChoosePalette(std::vector<ColourCount> histogram, size_t maxColours);

// The entry of a palette nearest to a colour (squared distance in R, G, B; the lowest index
// among equals). The palette is searched in order of green, stopping once green alone is
// farther than the best so far.
class NearestColour {
  public:
    explicit NearestColour(const std::vector<Rgb>& palette);
    size_t operator()(Rgb colour) const;

  private:
    struct Entry {
        int32_t g, r, b;
        uint32_t index;
    };
    std::vector<Entry> byGreen_;
};

}  // namespace kd::img
