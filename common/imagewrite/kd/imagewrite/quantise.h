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
// among equals). The entries are searched in order of green, from the colour's green outwards
// until green alone is farther than the best so far; a good guess (the entry chosen before the
// palette moved) stops the search sooner.
class NearestColour {
  public:
    explicit NearestColour(const std::vector<Rgb>& palette);
    size_t operator()(Rgb colour, size_t guess = SIZE_MAX) const;

  private:
    struct Entry {
        int32_t g, r, b;
        uint32_t index;
    };
    std::vector<Entry> byIndex_, byGreen_;
};

}  // namespace kd::img
