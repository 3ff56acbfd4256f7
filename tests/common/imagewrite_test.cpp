/*
 * Checks the TGA writer against a hand-built 2 × 3 BGRA picture: the 18-byte header it writes for
 * each row order, and that rows come out top first or bottom first with the row padding dropped.
 */
#include <gtest/gtest.h>

#include "kd/imagewrite/tga.h"

namespace {

using kd::img::TgaRows;

TEST(EncodeTga, HeaderAndRowOrderFollowTheChosenOrigin) {
    // 2 × 3 pixels in rows padded to 12 bytes; each pixel's bytes name its row and column.
    std::vector<uint8_t> px(12 * 3, 0xEE);
    // Byte c of pixel (x, y) holds y * 16 + x * 4 + c, so byte 3 of pixel (1, 2) is 32 + 4 + 3 =
    // 39. The 0xEE bytes past the 8 used in each 12-byte row must never reach the output.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 2; ++x)
            for (int c = 0; c < 4; ++c)
                px[size_t(y * 12 + x * 4 + c)] = uint8_t(y * 16 + x * 4 + c);
    const kd::img::BgraView view{2, 3, 12, px.data()};

    struct Case {
        TgaRows rows;
        uint8_t descriptor;
        int firstRow;
    } cases[] = {{TgaRows::TopDown, 0x28, 0}, {TgaRows::BottomUp, 0x08, 2}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out;
        kd::img::EncodeTga(view, c.rows, out);
        // Bytes 12 to 15 hold width 2 and height 3, little-endian, and byte 16 holds 32 bits a
        // pixel. The descriptors differ only in bit 0x20, which sets a top-left origin.
        const std::vector<uint8_t> header = {0, 0, 2, 0, 0, 0, 0, 0,  0,
                                             0, 0, 0, 2, 0, 3, 0, 32, c.descriptor};
        // 18 header bytes then 2 × 3 pixels of 4 bytes, so no padding is written.
        ASSERT_EQ(out.size(), 18u + 2 * 3 * 4);
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 18), header);
        for (int i = 0; i < 3; ++i) {
            // Output row i is source row i top-down, or row 2 - i bottom-up. Its first byte is y *
            // 16 and its eighth, the last byte of pixel 1, is y * 16 + 7.
            const int y = c.firstRow == 0 ? i : 2 - i;
            EXPECT_EQ(out[size_t(18 + i * 8)], y * 16) << "row " << i;
            EXPECT_EQ(out[size_t(18 + i * 8 + 7)], y * 16 + 7) << "row " << i;
        }
    }
}

}  // namespace
