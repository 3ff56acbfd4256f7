// Reading PNG and animated PNG files back in tests. PNG pixels come from libspng; animation
// chunks are taken apart here and each frame's data decoded by libspng as a PNG of its own, then
// composed as a viewer would.
#pragma once

#include <gtest/gtest.h>
#include <spng.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace fixture {

// Straight R, G, B, A rows, top first.
struct Rgba {
    int32_t width = 0, height = 0;
    std::vector<uint8_t> px;
    const uint8_t* At(int32_t x, int32_t y) const { return &px[size_t(y * width + x) * 4]; }
};

// A PNG as a decoder that knows no animation shows it; it must be 8-bit RGBA.
inline Rgba DecodePng(std::span<const uint8_t> bytes) {
    Rgba img;
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, bytes.data(), bytes.size());
    spng_ihdr ihdr{};
    EXPECT_EQ(spng_get_ihdr(ctx, &ihdr), 0);
    EXPECT_EQ(ihdr.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
    EXPECT_EQ(ihdr.bit_depth, 8);
    size_t size = 0;
    if (spng_decoded_image_size(ctx, SPNG_FMT_RGBA8, &size) == 0) {
        img = {int32_t(ihdr.width), int32_t(ihdr.height), std::vector<uint8_t>(size)};
        EXPECT_EQ(spng_decode_image(ctx, img.px.data(), size, SPNG_FMT_RGBA8, 0), 0);
    }
    spng_ctx_free(ctx);
    return img;
}

struct ApngFrame {
    Rgba shown;          // the whole picture once this frame is drawn
    double delayMs = 0;  // how long it shows
};

struct Apng {
    Rgba still;  // what a decoder without animation shows
    uint32_t plays = 1;
    std::vector<ApngFrame> frames;
};

// The frame a viewer shows `ms` after the animation's start (the last one past its end).
inline const ApngFrame& ShownAt(const Apng& apng, double ms) {
    size_t i = 0;
    for (double end = 0; i + 1 < apng.frames.size(); ++i)
        if ((end += apng.frames[i].delayMs) > ms) break;
    return apng.frames[i];
}

inline uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Takes an animated PNG apart, checking CRCs and sequence numbers, and composes its frames.
// Handles every dispose and blend operation.
inline Apng DecodeApng(std::span<const uint8_t> bytes) {
    Apng apng;
    apng.still = DecodePng(bytes);
    std::vector<uint8_t> ihdr;
    std::vector<uint8_t> canvas(apng.still.px.size(), 0);
    uint32_t declaredFrames = 0, sequence = 0;
    bool sawActl = false;

    struct Control {
        uint32_t w, h, x, y;
        uint16_t num, den;
        uint8_t dispose, blend;
    };
    std::vector<Control> controls;
    std::vector<std::vector<uint8_t>> data;  // zlib data of each frame

    for (size_t at = 8; at + 12 <= bytes.size();) {
        const uint32_t length = Be32(&bytes[at]);
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const uint8_t* d = &bytes[at + 8];
        EXPECT_LE(at + 12 + length, bytes.size()) << type;
        if (at + 12 + length > bytes.size()) break;
        EXPECT_EQ(Be32(d + length), uint32_t(crc32(0, &bytes[at + 4], length + 4))) << type;
        if (type == "IHDR") ihdr.assign(&bytes[at], d + length + 4);
        if (type == "acTL") {
            sawActl = true;
            EXPECT_TRUE(controls.empty()) << "acTL after a frame";
            declaredFrames = Be32(d);
            apng.plays = Be32(d + 4);
        }
        if (type == "fcTL" || type == "fdAT") {
            EXPECT_EQ(Be32(d), sequence++) << type;
        }
        if (type == "fcTL") {
            controls.push_back({Be32(d + 4), Be32(d + 8), Be32(d + 12), Be32(d + 16),
                                uint16_t(d[20] << 8 | d[21]), uint16_t(d[22] << 8 | d[23]), d[24],
                                d[25]});
            data.emplace_back();
        }
        if (type == "IDAT" && !controls.empty())
            data.back().insert(data.back().end(), d, d + length);
        if (type == "fdAT") {
            EXPECT_FALSE(controls.empty()) << "fdAT before fcTL";
            if (!controls.empty()) data.back().insert(data.back().end(), d + 4, d + length);
        }
        at += 12 + length;
    }
    EXPECT_TRUE(sawActl);
    EXPECT_EQ(declaredFrames, controls.size());

    const int32_t w = apng.still.width;
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& c = controls[i];
        EXPECT_LE(c.x + c.w, uint32_t(w));
        EXPECT_LE(c.y + c.h, uint32_t(apng.still.height));
        // The frame's data as a PNG of its own.
        std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
        auto chunk = [&png](const char* type, const std::vector<uint8_t>& body) {
            const uint32_t n = uint32_t(body.size());
            const uint8_t len[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8),
                                    uint8_t(n)};
            png.insert(png.end(), len, len + 4);
            const size_t typeAt = png.size();
            png.insert(png.end(), type, type + 4);
            png.insert(png.end(), body.begin(), body.end());
            const uint32_t crc = uint32_t(crc32(0, &png[typeAt], uInt(n + 4)));
            const uint8_t c4[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8),
                                   uint8_t(crc)};
            png.insert(png.end(), c4, c4 + 4);
        };
        std::vector<uint8_t> header(ihdr.begin() + 8, ihdr.end() - 4);
        for (int k = 0; k < 4; ++k) header[size_t(k)] = uint8_t(c.w >> (24 - 8 * k));
        for (int k = 0; k < 4; ++k) header[size_t(4 + k)] = uint8_t(c.h >> (24 - 8 * k));
        chunk("IHDR", header);
        chunk("IDAT", data[i]);
        chunk("IEND", {});
        const Rgba part = DecodePng(png);
        if (part.width != int32_t(c.w) || part.height != int32_t(c.h)) continue;

        const std::vector<uint8_t> before = canvas;
        for (uint32_t y = 0; y < c.h; ++y)
            for (uint32_t x = 0; x < c.w; ++x) {
                const uint8_t* s = part.At(int32_t(x), int32_t(y));
                uint8_t* t = &canvas[(size_t(c.y + y) * size_t(w) + c.x + x) * 4];
                if (c.blend == 0 || s[3] == 255) {
                    std::memcpy(t, s, 4);
                } else if (s[3] != 0) {  // over, straight alpha
                    const double sa = s[3] / 255.0, ta = t[3] / 255.0, oa = sa + ta * (1 - sa);
                    for (int k = 0; k < 3; ++k)
                        t[k] = uint8_t((s[k] * sa + t[k] * ta * (1 - sa)) / oa + 0.5);
                    t[3] = uint8_t(oa * 255 + 0.5);
                }
            }
        apng.frames.push_back(
            {{w, apng.still.height, canvas}, c.num * 1000.0 / (c.den == 0 ? 100 : c.den)});
        if (c.dispose == 1)
            for (uint32_t y = 0; y < c.h; ++y)
                std::memset(&canvas[(size_t(c.y + y) * size_t(w) + c.x) * 4], 0, c.w * 4);
        if (c.dispose == 2) canvas = before;
    }
    return apng;
}

}  // namespace fixture
