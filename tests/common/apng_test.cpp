/*
 * Tests the animated PNG encoder by encoding small BGRA pictures and decoding them with a test
 * reader. The cases check that each source frame is shown for its time, with equal neighbours
 * joined into one stored frame. They also check that decoders without animation see the first
 * frame, that later frames store only the changed rectangle, and that empty animations are
 * refused.
 */
#include "kd/imagewrite/apng.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/support/png_reader.h"

namespace {

using Picture = std::vector<uint8_t>;  // B, G, R, A rows of kW × kH
constexpr int32_t kW = 5, kH = 4;

// A picture whose pixels depend on `seed`, with every alpha value over the frames.
Picture Make(int seed) {
    Picture p(size_t(kW * kH * 4));
    for (int i = 0; i < kW * kH; ++i) {
        p[size_t(i * 4)] = uint8_t(i * 11 + seed);
        p[size_t(i * 4 + 1)] = uint8_t(seed * 37);
        p[size_t(i * 4 + 2)] = uint8_t(255 - i);
        p[size_t(i * 4 + 3)] = uint8_t((i * 13 + seed * 101) % 256);
    }
    return p;
}

// `base` with one pixel changed, opaque turned clear among them.
Picture Touch(Picture p, int x, int y) {
    uint8_t* px = &p[size_t((y * kW + x) * 4)];
    px[0] ^= 0x5A;
    // Alpha 0 becomes 255 and any other alpha becomes 0, so the touched pixel's visibility flips
    // along with its XOR-ed first channel.
    px[3] = px[3] == 0 ? 255 : 0;
    return p;
}

std::vector<uint8_t> Encode(const std::vector<Picture>& frames, int32_t delayMs) {
    // The callback gives the encoder a view of the stored picture, with a stride of kW*4 bytes per
    // row.
    kd::img::Animation a{kW, kH, int32_t(frames.size()), delayMs, [&](int32_t i) {
                             return kd::img::BgraView{kW, kH, kW * 4, frames[size_t(i)].data()};
                         }};
    std::vector<uint8_t> out;
    kd::img::EncodeApng(a, out);
    return out;
}

void ExpectSame(const fixture::Rgba& got, const Picture& want, const std::string& what) {
    ASSERT_EQ(got.width, kW) << what;
    ASSERT_EQ(got.height, kH) << what;
    for (int i = 0; i < kW * kH; ++i) {
        const uint8_t* g = &got.px[size_t(i * 4)];
        const uint8_t* w = &want[size_t(i * 4)];
        // The decoder yields R, G, B, A while the pictures hold B, G, R, A, so the first and third
        // channels are compared crosswise.
        EXPECT_TRUE(g[0] == w[2] && g[1] == w[1] && g[2] == w[0] && g[3] == w[3])
            << what << ", pixel " << i;
    }
}

TEST(EncodeApng, EveryFrameShowsForItsTimeAndPlainDecodersSeeTheFirst) {
    const Picture a = Make(1), b = Make(2), c = Touch(b, 3, 2), d = Touch(Touch(c, 0, 0), 4, 3);
    struct Case {
        const char* name;
        std::vector<Picture> frames;
        int32_t delayMs;
        std::vector<double> shownMs;  // each stored frame's time, equal neighbours joined
    } cases[] = {
        {"one frame", {a}, 100, {100}},
        {"all different", {a, b, c, d}, 100, {100, 100, 100, 100}},
        {"repeats joined", {a, a, a, b, b, a}, 40, {120, 80, 40}},
        {"a small change, then clear where it was opaque", {b, c, d, b}, 70, {70, 70, 70, 70}},
        {"hundredths beyond 65,535 ms", {a, b}, 70000, {70000, 70000}},
        {"whole seconds when hundredths do not fit", {a, b}, 700001, {700000, 700000}},
        {"not joined beyond the longest delay", {a, a, b}, 40000, {40000, 40000, 40000}},
    };
    // For the 700001 ms case, hundredths would be 70000.1, beyond APNG's 16-bit delay fields, so
    // whole seconds are used: 700 s, shown as 700000 ms.
    for (const Case& t : cases) {
        const fixture::Apng apng = fixture::DecodeApng(Encode(t.frames, t.delayMs));
        ExpectSame(apng.still, t.frames[0], std::string(t.name) + ": still");
        // A play count of 0 is APNG's endless loop.
        EXPECT_EQ(apng.plays, 0u) << t.name;
        ASSERT_EQ(apng.frames.size(), t.shownMs.size()) << t.name;
        // Here start is the current stored frame's start time, and source frame k starts at
        // k*delayMs. For "repeats joined" at 40 ms, stored 120 covers sources 0, 1 and 2 (starts
        // 0, 40, 80). Stored 80 covers 3 and 4 (120, 160), and stored 40 covers 5 (200).
        double start = 0;
        size_t source = 0;
        for (size_t i = 0; i < apng.frames.size(); ++i) {
            EXPECT_DOUBLE_EQ(apng.frames[i].delayMs, t.shownMs[i]) << t.name << ", frame " << i;
            // Every source frame that starts within this stored frame's time is what it shows.
            for (; source < t.frames.size() && double(source) * t.delayMs < start + t.shownMs[i];
                 ++source)
                ExpectSame(apng.frames[i].shown, t.frames[source],
                           std::string(t.name) + ", source frame " + std::to_string(source));
            start += t.shownMs[i];
        }
        // Every source frame must have fallen inside some stored frame's time.
        EXPECT_EQ(source, t.frames.size()) << t.name;
    }
}

TEST(EncodeApng, OnlyTheChangedRectangleIsStoredAfterTheFirstFrame) {
    const Picture big = Make(3);
    // Touch changes only pixel (2,1), so the second frame's changed rectangle is one pixel.
    const std::vector<uint8_t> two = Encode({big, Touch(big, 2, 1)}, 100);
    const std::vector<uint8_t> one = Encode({big}, 100);
    // The second frame adds a control and a one-pixel image: far less than a whole picture.
    EXPECT_LT(two.size() - one.size(), 38u + 12 + 16 + 20);
}

TEST(EncodeApng, RefusesAnimationsWithoutFramesOrPixels) {
    const Picture p = Make(0);
    // Zero frames, zero width and zero height are each tried alone. The view always points at a
    // real picture, so only the size is wrong.
    for (const auto& [w, h, n] : {std::tuple{kW, kH, 0}, {0, kH, 1}, {kW, 0, 1}}) {
        kd::img::Animation a{w, h, n, 100, [&](int32_t) {
                                 return kd::img::BgraView{w, h, kW * 4, p.data()};
                             }};
        std::vector<uint8_t> out;
        EXPECT_THROW(kd::img::EncodeApng(a, out), std::runtime_error) << w << "x" << h << " " << n;
    }
}

}  // namespace
