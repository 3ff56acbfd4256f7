#include "kromby/thumbnailer/thumbnail.h"

#include <gtest/gtest.h>

#include "builders/was_builder.h"
#include "kromby/messages/kromby_error.h"
#include "tests/support/png_reader.h"

using namespace fixture;

namespace {

using Px4 = std::array<uint8_t, 4>;  // B, G, R, A

std::vector<Px4> Scaled(int32_t w, int32_t h, std::vector<Px4> in, int32_t ow, int32_t oh) {
    std::vector<uint8_t> pixels;
    const kd::img::BgraView v =
        kthumb::ScaleTo({w, h, ptrdiff_t(w) * 4, in.front().data()}, ow, oh, pixels);
    std::vector<Px4> out;
    for (int32_t y = 0; y < v.height; ++y)
        for (int32_t x = 0; x < v.width; ++x) {
            const uint8_t* p = v.Row(y) + x * 4;
            out.push_back({p[0], p[1], p[2], p[3]});
        }
    return out;
}

const Px4 kBlue{255, 0, 0, 255}, kRed{0, 0, 255, 255}, kClear{0, 0, 0, 0}, kRedHidden{0, 0, 255, 0};

TEST(ScaleTo, ReducesByAveragingEnlargesByRepeating) {
    struct Case {
        const char* name;
        int32_t w, h;
        std::vector<Px4> in;
        int32_t ow, oh;
        std::vector<Px4> out;
    };
    const Case cases[] = {
        // A transparent pixel's colour is meaningless: it neither tints nor darkens the blend,
        // it only lowers the alpha.
        {"transparent_neighbour_keeps_colour", 2, 1, {kBlue, kRedHidden}, 1, 1, {{255, 0, 0, 128}}},
        {"opaque_pair_mixes", 2, 1, {kBlue, kRed}, 1, 1, {{128, 0, 128, 255}}},
        {"all_clear_stays_clear", 2, 2, {kClear, kRedHidden, kClear, kClear}, 1, 1, {kClear}},
        // 3 to 2: the blocks are 1 and 2 pixels wide, and every source pixel counts once.
        {"uneven_blocks", 3, 1, {kBlue, kRed, kRed}, 2, 1, {kBlue, kRed}},
        {"enlarging_repeats",
         2,
         1,
         {kBlue, kRed},
         4,
         2,
         {kBlue, kBlue, kRed, kRed, kBlue, kBlue, kRed, kRed}},
        {"same_size_copies_clearing_hidden_colour",
         2,
         1,
         {kBlue, kRedHidden},
         2,
         1,
         {kBlue, kClear}},
    };
    for (const Case& c : cases) EXPECT_EQ(Scaled(c.w, c.h, c.in, c.ow, c.oh), c.out) << c.name;
}

// A sprite of two directions with two frames each on a `width` × `height` canvas; frame 0 is
// a solid block of palette entry 1 (red), every other frame of entry 2 (green).
Bytes TwoDirections(uint16_t width, uint16_t height) {
    Sprite s;
    s.Header = {kWasMagic, 12, 2, 2, width, height, 0, 0};
    s.Palette[1] = 0xF800;
    s.Palette[2] = 0x07E0;
    for (int i = 0; i < 4; ++i) {
        std::vector<WasPixel> px(size_t(width) * height,
                                 WasPixel{kOpaqueAlpha, uint8_t(i ? 2 : 1)});
        s.Frames.push_back(Frame::Encode(0, 0, width, height, px));
    }
    return s.Build();
}

TEST(SpriteThumbnail, LongerSideIsTheSizeAndShowsTheFirstFrame) {
    struct Case {
        uint16_t w, h;
        int32_t size, ow, oh;
    };
    const Case cases[] = {
        {40, 20, 128, 128, 64},  // enlarged, wide
        {20, 40, 10, 5, 10},     // reduced, tall
        {30, 30, 7, 7, 7},
        {300, 1, 16, 16, 1},  // the shorter side never rounds to nothing
    };
    for (const Case& c : cases) {
        const Rgba png = DecodePng(kthumb::SpriteThumbnailPng(TwoDirections(c.w, c.h), c.size));
        ASSERT_EQ(png.width, c.ow) << c.w << "x" << c.h;
        ASSERT_EQ(png.height, c.oh) << c.w << "x" << c.h;
        for (int32_t y = 0; y < png.height; ++y)
            for (int32_t x = 0; x < png.width; ++x)
                ASSERT_EQ(std::vector<uint8_t>(png.At(x, y), png.At(x, y) + 4),
                          (std::vector<uint8_t>{255, 0, 0, 255}))
                    << x << "," << y;
    }
}

TEST(SpriteThumbnail, RefusesWhatShowsNothing) {
    // Two directions share the header's canvas, here 0 pixels wide.
    Sprite emptyCanvas;
    emptyCanvas.Header = {kWasMagic, 12, 2, 1, 0, 8, 0, 0};
    const std::vector<WasPixel> dot{WasPixel{kOpaqueAlpha, 1}};
    emptyCanvas.Frames = {Frame::Encode(0, 0, 1, 1, dot), Frame::Encode(0, 0, 1, 1, dot)};

    // A header may state a canvas far beyond any frame: refused before it is allocated.
    Sprite hugeCanvas = emptyCanvas;
    hugeCanvas.Header.Width = hugeCanvas.Header.Height = 65535;

    const std::string junk = "GIF89a and nothing like a sprite";
    EXPECT_THROW(kthumb::SpriteThumbnailPng(Bytes(junk.begin(), junk.end()), 64), KrombyError);
    EXPECT_THROW(kthumb::SpriteThumbnailPng(Bytes{'S', 'P', 12}, 64), KrombyError);
    EXPECT_THROW(kthumb::SpriteThumbnailPng(emptyCanvas.Build(), 64), kthumb::NoPicture);
    EXPECT_THROW(kthumb::SpriteThumbnailPng(hugeCanvas.Build(), 64), kthumb::NoPicture);
}

}  // namespace
