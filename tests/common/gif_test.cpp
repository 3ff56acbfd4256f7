// Every file is read back by giflib's decoder and played by the GIF89a rules (disposal,
// transparency), then compared with the frames it came from.
#include "kd/imagewrite/gif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/gif_reader.h"

namespace {

using namespace fixture::gif;

using kd::img::Animation;
using kd::img::BgraView;
using kd::img::EncodeGif;

// Frames in B, G, R, A rows padded past their width: padding bytes that leaked into a frame
// would show as opaque pixels.
struct Movie {
    int32_t width, height;
    int32_t delayMs = 100;
    int32_t padding = 8;  // bytes after each row
    std::vector<std::vector<uint8_t>> frames;

    Movie(int32_t w, int32_t h) : width(w), height(h) {}
    ptrdiff_t Stride() const { return ptrdiff_t(width) * 4 + padding; }
    size_t AddFrame(Rgba fill = {}) {
        frames.emplace_back(size_t(Stride()) * size_t(height), uint8_t(0xEE));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) Set(frames.size() - 1, x, y, fill);
        return frames.size() - 1;
    }
    void Set(size_t frame, int32_t x, int32_t y, Rgba p) {
        uint8_t* px = frames[frame].data() + y * Stride() + x * 4;
        px[0] = p.b, px[1] = p.g, px[2] = p.r, px[3] = p.a;
    }
    Rgba Get(size_t frame, int32_t x, int32_t y) const {
        const uint8_t* px = frames[frame].data() + y * Stride() + x * 4;
        return {px[2], px[1], px[0], px[3]};
    }
    // What the frame must look like: its colour where alpha >= 128, transparent elsewhere.
    std::vector<Rgba> Expected(size_t frame) const {
        std::vector<Rgba> out;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const Rgba p = Get(frame, x, y);
                out.push_back(p.a >= 128 ? Rgba{p.r, p.g, p.b, 255} : Rgba{});
            }
        return out;
    }
    Animation View() const {
        return {width, height, int32_t(frames.size()), delayMs, [this](int32_t i) {
                    return BgraView{width, height, Stride(), frames[size_t(i)].data()};
                }};
    }
};

Decoded EncodeAndDecode(const Movie& movie) {
    std::vector<uint8_t> file;
    EncodeGif(movie.View(), file);
    return Decode(file);
}

// The frames shown, each with the source frame it must equal and its delay.
void ExpectShows(const Movie& movie, const Decoded& d,
                 const std::vector<std::pair<size_t, int>>& frameAndDelay) {
    ASSERT_EQ(d.frames.size(), frameAndDelay.size());
    for (size_t i = 0; i < d.frames.size(); ++i) {
        const auto [frame, delay] = frameAndDelay[i];
        EXPECT_EQ(d.frames[i].delay, delay) << "shown frame " << i;
        const std::vector<Rgba> expected = movie.Expected(frame);
        for (size_t p = 0; p < expected.size(); ++p)
            ASSERT_EQ(d.frames[i].pixels[p], expected[p])
                << "shown frame " << i << ", pixel " << p % size_t(movie.width) << ','
                << p / size_t(movie.width);
    }
}

TEST(EncodeGif, KeepsUpTo255ColoursExactlyAndShowsEveryFrameWhole) {
    Movie movie(20, 15);
    // 255 colours in all. Frame 0: 253 of them over a transparent top row.
    const size_t full = movie.AddFrame();
    for (int32_t y = 1; y < 15; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            const int k = ((y - 1) * 20 + x) % 253;
            movie.Set(full, x, y, {uint8_t(k), uint8_t(255 - k), uint8_t(k * 7), 255});
        }
    // Frame 1: a transparent hole where frame 0 was opaque, and the top row opaque.
    const size_t hole = movie.AddFrame({9, 8, 7, 255});
    for (int32_t y = 4; y < 9; ++y)
        for (int32_t x = 5; x < 12; ++x) movie.Set(hole, x, y, {1, 2, 3, 0});
    // Frame 2: one pixel in the far corner; frame 3: nothing at all.
    movie.Set(movie.AddFrame(), 19, 14, {40, 50, 60, 255});
    movie.AddFrame({5, 5, 5, 100});

    std::vector<uint8_t> file;
    EncodeGif(movie.View(), file);
    const Decoded d = Decode(file);
    EXPECT_EQ(d.signature, "GIF89a");
    EXPECT_EQ(d.width, 20);
    EXPECT_EQ(d.height, 15);
    EXPECT_EQ(d.loopCount, 0) << "loops forever";
    EXPECT_EQ(d.globalColours, 256);
    EXPECT_FALSE(d.localColourMaps);
    EXPECT_TRUE(d.backgroundIsTransparent);
    EXPECT_EQ(file.back(), 0x3B) << "trailer";
    ExpectShows(movie, d, {{0, 10}, {1, 10}, {2, 10}, {3, 10}});
}

TEST(EncodeGif, PaletteShrinksToTheColoursUsed) {
    // Three colours and transparency take a palette of four.
    Movie movie(3, 2);
    const size_t f = movie.AddFrame();
    movie.Set(f, 0, 0, {255, 0, 0, 255});
    movie.Set(f, 1, 0, {0, 255, 0, 255});
    movie.Set(f, 2, 1, {0, 0, 255, 255});
    const Decoded d = EncodeAndDecode(movie);
    EXPECT_EQ(d.globalColours, 4);
    ExpectShows(movie, d, {{0, 10}});
}

TEST(EncodeGif, AlphaFrom128UpShowsTheColourAndBelowIsTransparent) {
    Movie movie(256, 1);
    const size_t f = movie.AddFrame();
    for (int32_t a = 0; a < 256; ++a)
        movie.Set(f, a, 0, {uint8_t(a), uint8_t(a ^ 0x55), uint8_t(255 - a), uint8_t(a)});
    const Decoded d = EncodeAndDecode(movie);
    ASSERT_EQ(d.frames.size(), 1u);
    struct Case {
        int alpha;
        bool opaque;
    } cases[] = {{0, false},  {1, false},  {64, false}, {126, false}, {127, false},
                 {128, true}, {129, true}, {200, true}, {254, true},  {255, true}};
    for (const Case& c : cases) {
        const Rgba expected =
            c.opaque ? Rgba{uint8_t(c.alpha), uint8_t(c.alpha ^ 0x55), uint8_t(255 - c.alpha), 255}
                     : Rgba{};
        EXPECT_EQ(d.frames[0].pixels[size_t(c.alpha)], expected) << "alpha " << c.alpha;
    }
    ExpectShows(movie, d, {{0, 10}});  // and every other alpha value
}

TEST(EncodeGif, JoinsConsecutiveFramesThatAreEqualAfterTheAlphaRule) {
    // Two 2 × 2 frames alike but for one pixel, written as the first and the second.
    struct Case {
        const char* what;
        Rgba first, second;
        bool joined;
    } cases[] = {
        {"transparent pixels of other colours", {10, 20, 30, 0}, {200, 100, 50, 127}, true},
        {"opaque pixels of other alphas", {10, 20, 30, 128}, {10, 20, 30, 255}, true},
        {"alpha 127 against 128", {10, 20, 30, 127}, {10, 20, 30, 128}, false},
        {"colours one apart", {10, 20, 30, 255}, {10, 20, 31, 255}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Movie movie(2, 2);
        movie.Set(movie.AddFrame({90, 90, 90, 255}), 1, 1, c.first);
        movie.Set(movie.AddFrame({90, 90, 90, 255}), 1, 1, c.second);
        const Decoded d = EncodeAndDecode(movie);
        if (c.joined)
            ExpectShows(movie, d, {{0, 20}});
        else
            ExpectShows(movie, d, {{0, 10}, {1, 10}});
    }

    // Runs: A A B B B A shows A for two frames, B for three, then A again.
    Movie movie(4, 3);
    const Rgba a{255, 0, 0, 255}, b{0, 0, 255, 255};
    for (const Rgba& p : {a, a, b, b, b, a}) movie.Set(movie.AddFrame(), 1, 1, p);
    movie.delayMs = 40;
    ExpectShows(movie, EncodeAndDecode(movie), {{0, 8}, {2, 12}, {5, 4}});
}

TEST(EncodeGif, DelaysAreTheRoundedStartTimesApart) {
    struct Case {
        int32_t delayMs, frames;
        std::vector<int> first;  // the first delays, in centiseconds
        int total;               // all of them
    } cases[] = {
        {100, 3, {10, 10, 10}, 30},
        {15, 4, {2, 1, 2, 1}, 6},          // starts at 0, 1.5, 3, 4.5, 6 cs: rounded 0, 2, 3, 5, 6
        {33, 100, {3, 4, 3, 3}, 330},      // 3.3 cs each would round to 300 over 100 frames
        {105, 50, {11, 10, 11, 10}, 525},  // 10.5 cs each
        {4, 5, {1, 1, 1, 1, 1}, 5},        // never 0
        {0, 2, {1, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.delayMs << " ms × " << c.frames);
        // Each frame a colour of its own, so that none is joined to the next.
        Movie movie(1, 1);
        movie.delayMs = c.delayMs;
        for (int32_t i = 0; i < c.frames; ++i) movie.AddFrame({uint8_t(i), 0, 0, 255});
        const Decoded d = EncodeAndDecode(movie);
        ASSERT_EQ(d.frames.size(), size_t(c.frames));
        int total = 0;
        for (size_t i = 0; i < d.frames.size(); ++i) {
            if (i < c.first.size()) {
                EXPECT_EQ(d.frames[i].delay, c.first[i]) << "frame " << i;
            }
            EXPECT_GE(d.frames[i].delay, 1);
            total += d.frames[i].delay;
            EXPECT_EQ(d.frames[i].pixels[0], (Rgba{uint8_t(i), 0, 0, 255}));
        }
        EXPECT_EQ(total, c.total);
    }
}

TEST(EncodeGif, ATimeBeyondOneControlBlockContinuesInTheSamePicture) {
    // 700 s is 70,000 cs; a graphic control block holds 65,535.
    Movie movie(2, 1);
    movie.Set(movie.AddFrame(), 1, 0, {1, 2, 3, 255});
    movie.delayMs = 700'000;
    ExpectShows(movie, EncodeAndDecode(movie), {{0, 65535}, {0, 4465}});
}

TEST(EncodeGif, ReducesManyColoursToNearbyOnes) {
    // Two smooth gradients of 6,144 colours each, over a transparent checker band, and a few
    // pixels of colours far from both: 12,000 colours for 255 entries.
    Movie movie(96, 64);
    for (int f = 0; f < 2; ++f) {
        const size_t frame = movie.AddFrame();
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 96; ++x) {
                const uint8_t u = uint8_t(x * 255 / 95), v = uint8_t(y * 4);
                const uint8_t alpha = (y >= 28 && y < 36 && (x / 4 + y / 4) % 2) ? 90 : 255;
                movie.Set(frame, x, y,
                          f == 0 ? Rgba{u, v, uint8_t(255 - u / 2), alpha}
                                 : Rgba{uint8_t(v / 2 + 64), u, v, alpha});
            }
    }
    movie.Set(0, 3, 3, {255, 0, 255, 255});
    movie.Set(0, 90, 60, {0, 255, 0, 255});
    movie.Set(1, 50, 10, {255, 255, 255, 255});
    movie.Set(1, 51, 10, {0, 0, 0, 255});

    const Decoded d = EncodeAndDecode(movie);
    EXPECT_FALSE(d.localColourMaps);
    ASSERT_EQ(d.frames.size(), 2u);
    // 255 entries over two gradients this wide leave cells about 24 apart: the quantiser
    // reaches 19.7 at most and 9.5 on average (a far colour left with the gradient's nearest
    // entry would be 70 away).
    constexpr double kMaxDistance = 24, kMaxMeanDistance = 10.5;
    double sum = 0, worst = 0;
    size_t opaque = 0;
    for (size_t f = 0; f < 2; ++f) {
        const std::vector<Rgba> expected = movie.Expected(f);
        for (size_t p = 0; p < expected.size(); ++p) {
            const Rgba want = expected[p], got = d.frames[f].pixels[p];
            ASSERT_EQ(got.a, want.a) << "frame " << f << ", pixel " << p;
            if (!want.a) continue;
            const double distance = std::hypot(got.r - want.r, got.g - want.g, got.b - want.b);
            EXPECT_LE(distance, kMaxDistance)
                << "frame " << f << ", pixel " << p << ": " << want << " shown as " << got;
            sum += distance, worst = std::max(worst, distance), ++opaque;
        }
    }
    EXPECT_LE(sum / double(opaque), kMaxMeanDistance) << "the worst is " << worst;
}

TEST(EncodeGif, EdgeSizesRoundTrip) {
    // Rows without padding, so that a read or write past a row's last pixel leaves the frame at
    // its end (the sanitizer build sees it).
    struct Case {
        int32_t width, height;
    } cases[] = {{1, 1}, {65535, 1}, {1, 65535}, {7, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " × " << c.height);
        // An opaque picture with its last pixel of another colour or transparent, and a
        // transparent one with its first pixel opaque.
        const struct {
            Rgba fill, corner;
            bool last;
        } pictures[] = {{{100, 110, 120, 255}, {7, 8, 9, 255}, true},
                        {{100, 110, 120, 255}, {}, true},
                        {{}, {7, 8, 9, 255}, false}};
        for (const auto& picture : pictures) {
            Movie movie(c.width, c.height);
            movie.padding = 0;
            const size_t f = movie.AddFrame(picture.fill);
            if (picture.last)
                movie.Set(f, c.width - 1, c.height - 1, picture.corner);
            else
                movie.Set(f, 0, 0, picture.corner);
            const Decoded d = EncodeAndDecode(movie);
            EXPECT_EQ(d.width, c.width);
            EXPECT_EQ(d.height, c.height);
            ExpectShows(movie, d, {{0, 10}});
        }
    }
}

TEST(EncodeGif, RefusesWhatNoGifHoldsBeforeDrawingAFrame) {
    struct Case {
        const char* what;
        int32_t width, height, count, delayMs;
    } cases[] = {
        {"too wide", 65536, 1, 1, 100}, {"too tall", 1, 65536, 1, 100},
        {"no width", 0, 5, 1, 100},     {"no height", 5, 0, 1, 100},
        {"no frame", 5, 5, 0, 100},     {"a negative delay", 5, 5, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Animation animation{c.width, c.height, c.count, c.delayMs, [](int32_t) -> BgraView {
                                ADD_FAILURE() << "a frame was drawn";
                                throw std::logic_error("drawn");
                            }};
        std::vector<uint8_t> out;
        EXPECT_THROW(EncodeGif(animation, out), std::runtime_error);
    }

    // A frame of another size than the animation's.
    Movie movie(4, 4);
    movie.AddFrame({1, 2, 3, 255});
    Animation animation = movie.View();
    animation.width = 5;
    std::vector<uint8_t> out;
    EXPECT_THROW(EncodeGif(animation, out), std::runtime_error);
}

}  // namespace
