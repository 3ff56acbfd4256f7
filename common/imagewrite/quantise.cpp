#include "kd/imagewrite/quantise.h"

#include <algorithm>
#include <cmath>

namespace kd::img {
namespace {

// Lloyd passes after the cut. Measured on gradients of 4,000 to 40,000 colours: the mean
// error falls by up to 7 % in four passes, and by under 2 % more in four more.
constexpr int kLloydPasses = 4;
// Far colours given an entry of their own per pass, and how many of the farthest are looked at.
constexpr size_t kRelocationsPerPass = 16, kRelocationCandidates = 256;
// Beyond this many colours the palette is chosen for cells of them (see Samples): measured on
// 38,849 colours, a mean error 1 % higher for a choice several times faster.
constexpr size_t kMaxSamples = 16384;

int32_t Channel(Rgb colour, int c) {
    return int32_t(colour >> (16 - 8 * c)) & 0xFF;
}

Rgb Pack(const double mean[3]) {
    Rgb colour = 0;
    for (int c = 0; c < 3; ++c)
        colour = colour << 8 | Rgb(std::clamp(std::lround(mean[c]), 0L, 255L));
    return colour;
}

int32_t Distance2(Rgb a, Rgb b) {
    int32_t d2 = 0;
    for (int c = 0; c < 3; ++c) {
        const int32_t d = Channel(a, c) - Channel(b, c);
        d2 += d * d;
    }
    return d2;
}

struct Sample {
    int32_t c[3];  // R, G, B
    double weight;
    Rgb colour;
};

// A run of samples: their weighted squared distance from their mean, and the channel along
// which they spread most.
struct Box {
    size_t begin, end;
    double error = 0;
    int axis = 0;
};

Box Measure(const std::vector<Sample>& samples, size_t begin, size_t end) {
    double weight = 0, sum[3] = {}, squares[3] = {};
    for (size_t i = begin; i < end; ++i) {
        const Sample& s = samples[i];
        weight += s.weight;
        for (int c = 0; c < 3; ++c) {
            sum[c] += s.weight * s.c[c];
            squares[c] += s.weight * double(s.c[c]) * s.c[c];
        }
    }
    Box box{begin, end};
    double widest = -1;
    for (int c = 0; c < 3; ++c) {
        const double e = std::max(0.0, squares[c] - sum[c] * sum[c] / weight);
        box.error += e;
        if (e > widest) widest = e, box.axis = c;
    }
    return box;
}

// Splits `box` along its axis at the weighted median, colours of one value on the same side.
// A histogram of the axis's 256 values finds the median, so a split costs a pass, not a sort.
std::pair<Box, Box> Split(std::vector<Sample>& samples, const Box& box) {
    const int axis = box.axis;
    double weightAt[256] = {}, total = 0;
    int32_t low = 255, high = 0;
    for (size_t i = box.begin; i < box.end; ++i) {
        const int32_t v = samples[i].c[axis];
        weightAt[v] += samples[i].weight;
        total += samples[i].weight;
        low = std::min(low, v), high = std::max(high, v);
    }
    // The low side takes the values up to `cut`: where half the weight is reached, short of
    // the highest value so that the high side is not empty.
    int32_t cut = low;
    for (double below = weightAt[low]; cut + 1 < high && below < total / 2;)
        below += weightAt[++cut];
    auto first = samples.begin() + ptrdiff_t(box.begin),
         last = samples.begin() + ptrdiff_t(box.end);
    size_t at = size_t(
        std::partition(first, last, [axis, cut](const Sample& s) { return s.c[axis] <= cut; }) -
        samples.begin());
    if (at == box.begin || at == box.end) at = box.begin + (box.end - box.begin) / 2;  // one value
    return {Measure(samples, box.begin, at), Measure(samples, at, box.end)};
}

std::vector<Rgb> MedianCut(std::vector<Sample>& samples, size_t maxColours) {
    std::vector<Box> boxes{Measure(samples, 0, samples.size())};
    while (boxes.size() < maxColours) {
        // The box holding the most error goes next; a box of one colour holds none.
        auto worst = std::max_element(boxes.begin(), boxes.end(),
                                      [](const Box& a, const Box& b) { return a.error < b.error; });
        if (worst->end - worst->begin < 2) break;
        auto [low, high] = Split(samples, *worst);
        *worst = low;
        boxes.push_back(high);
    }
    std::vector<Rgb> palette;
    for (const Box& box : boxes) {
        double weight = 0, sum[3] = {};
        for (size_t i = box.begin; i < box.end; ++i) {
            weight += samples[i].weight;
            for (int c = 0; c < 3; ++c) sum[c] += samples[i].weight * samples[i].c[c];
        }
        for (double& s : sum) s /= weight;
        palette.push_back(Pack(sum));
    }
    return palette;
}

// A mean follows the pixels, so a colour of a few pixels far from the rest can be left far
// from every entry. The colours farthest from their entries take over the entries that matter
// least: one that no colour chose, or one of a close pair when the colour is more than twice as
// far from its entry as the pair is apart (so the worst distance falls).
void Relocate(const std::vector<Sample>& samples, std::vector<std::pair<int32_t, size_t>>& misses,
              const std::vector<double>& weight, std::vector<Rgb>& palette) {
    const size_t n = palette.size();
    std::vector<int32_t> apart(n, INT32_MAX);  // squared distance to the nearest other entry
    std::vector<size_t> partner(n);
    for (size_t i = 0; i < n; ++i)
        for (size_t k = 0; k < i; ++k) {
            const int32_t d = Distance2(palette[i], palette[k]);
            if (d < apart[i]) apart[i] = d, partner[i] = k;
            if (d < apart[k]) apart[k] = d, partner[k] = i;
        }
    std::vector<size_t> order(n);
    for (size_t j = 0; j < n; ++j) order[j] = j;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return std::pair(weight[a] > 0, apart[a]) < std::pair(weight[b] > 0, apart[b]);
    });
    const size_t candidates = std::min(misses.size(), kRelocationCandidates);
    std::partial_sort(misses.begin(), misses.begin() + ptrdiff_t(candidates), misses.end(),
                      std::greater<>());
    std::vector<bool> kept(n);
    std::vector<Rgb> placed;
    size_t m = 0;
    for (const size_t j : order) {
        if (placed.size() == kRelocationsPerPass) break;
        if (kept[j]) continue;
        // The next far colour, skipping those close to one placed already in this pass.
        const auto nearPlaced = [&](const std::pair<int32_t, size_t>& miss) {
            return std::any_of(placed.begin(), placed.end(), [&](Rgb p) {
                return 4 * Distance2(p, samples[miss.second].colour) < miss.first;
            });
        };
        while (m < candidates && nearPlaced(misses[m])) ++m;
        if (m == candidates || misses[m].first == 0) break;
        if (weight[j] > 0 && misses[m].first <= 4 * apart[j]) break;
        palette[j] = samples[misses[m++].second].colour;
        placed.push_back(palette[j]);
        kept[partner[j]] = true;
    }
}

// What the palette is chosen for: each colour with its count, or, when there are more than
// kMaxSamples, the mean colour of each cell of 8 × 8 × 8 with their total count (the pixels
// are still mapped to their own nearest entries).
std::vector<Sample> Samples(const std::vector<ColourCount>& histogram) {
    std::vector<Sample> samples;
    if (histogram.size() <= kMaxSamples) {
        samples.reserve(histogram.size());
        for (const ColourCount& e : histogram)
            samples.push_back({{Channel(e.colour, 0), Channel(e.colour, 1), Channel(e.colour, 2)},
                               double(e.count),
                               e.colour});
        return samples;
    }
    struct Cell {
        double weight = 0, sum[3] = {};
    };
    std::vector<Cell> cells(32 * 32 * 32);
    for (const ColourCount& e : histogram) {
        Cell& cell =
            cells[(e.colour >> 9 & 0x7C00) | (e.colour >> 6 & 0x3E0) | (e.colour >> 3 & 0x1F)];
        cell.weight += double(e.count);
        for (int c = 0; c < 3; ++c) cell.sum[c] += double(e.count) * Channel(e.colour, c);
    }
    for (Cell& cell : cells) {
        if (cell.weight == 0) continue;
        for (double& s : cell.sum) s /= cell.weight;
        const Rgb mean = Pack(cell.sum);
        samples.push_back(
            {{Channel(mean, 0), Channel(mean, 1), Channel(mean, 2)}, cell.weight, mean});
    }
    return samples;
}

// Lloyd passes: each entry moves to the weighted mean of the colours nearest to it.
void Lloyd(const std::vector<Sample>& samples, std::vector<Rgb>& palette) {
    std::vector<double> weight(palette.size()), sums(palette.size() * 3);
    std::vector<std::pair<int32_t, size_t>> misses;  // squared distance to the entry, sample
    std::vector<Rgb> next(palette.size());
    std::vector<uint32_t> chosen(samples.size(), 0);  // each sample's entry in the last pass
    for (int pass = 0; pass < kLloydPasses; ++pass) {
        const NearestColour nearest(palette);
        std::fill(weight.begin(), weight.end(), 0.0);
        std::fill(sums.begin(), sums.end(), 0.0);
        misses.clear();
        for (size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            const size_t j = chosen[i] = uint32_t(nearest(s.colour, chosen[i]));
            weight[j] += s.weight;
            for (int c = 0; c < 3; ++c) sums[j * 3 + c] += s.weight * s.c[c];
            misses.emplace_back(Distance2(s.colour, palette[j]), i);
        }
        for (size_t j = 0; j < palette.size(); ++j) {
            if (weight[j] == 0) {
                next[j] = palette[j];
                continue;
            }
            double mean[3];
            for (int c = 0; c < 3; ++c) mean[c] = sums[j * 3 + c] / weight[j];
            next[j] = Pack(mean);
        }
        Relocate(samples, misses, weight, next);
        if (next == palette) break;
        palette.swap(next);
    }
}

}  // namespace

std::vector<Rgb> ChoosePalette(std::vector<ColourCount> histogram, size_t maxColours) {
    if (histogram.size() <= maxColours) {
        std::vector<Rgb> palette;
        palette.reserve(histogram.size());
        for (const ColourCount& entry : histogram) palette.push_back(entry.colour);
        std::sort(palette.begin(), palette.end());
        return palette;
    }
    std::vector<Sample> samples = Samples(histogram);
    histogram = {};
    std::vector<Rgb> palette = MedianCut(samples, maxColours);
    Lloyd(samples, palette);
    return palette;
}

NearestColour::NearestColour(const std::vector<Rgb>& palette) {
    byIndex_.reserve(palette.size());
    for (size_t i = 0; i < palette.size(); ++i)
        byIndex_.push_back(
            {Channel(palette[i], 1), Channel(palette[i], 0), Channel(palette[i], 2), uint32_t(i)});
    byGreen_ = byIndex_;
    std::sort(byGreen_.begin(), byGreen_.end(), [](const Entry& a, const Entry& b) {
        return a.g != b.g ? a.g < b.g : a.index < b.index;
    });
}

size_t NearestColour::operator()(Rgb colour, size_t guess) const {
    const int32_t r = Channel(colour, 0), g = Channel(colour, 1), b = Channel(colour, 2);
    int32_t best = INT32_MAX;
    uint32_t bestIndex = 0;
    const auto consider = [&](const Entry& e) {
        const int32_t d = (e.r - r) * (e.r - r) + (e.g - g) * (e.g - g) + (e.b - b) * (e.b - b);
        if (d < best || (d == best && e.index < bestIndex)) best = d, bestIndex = e.index;
    };
    if (guess < byIndex_.size()) consider(byIndex_[guess]);
    const auto start = std::lower_bound(byGreen_.begin(), byGreen_.end(), g,
                                        [](const Entry& e, int32_t v) { return e.g < v; });
    // Entries whose green alone is farther than the best cannot win; equals may still tie.
    for (auto it = start; it != byGreen_.end() && (it->g - g) * (it->g - g) <= best; ++it)
        consider(*it);
    for (auto it = start; it != byGreen_.begin();) {
        --it;
        if ((g - it->g) * (g - it->g) > best) break;
        consider(*it);
    }
    return bestIndex;
}

}  // namespace kd::img
