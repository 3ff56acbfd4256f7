/*
 * Checks the integer conversion and the segment-line parser that turns typed "first~last" lines
 * into dye segments. StrToInt is driven by a table of accepted and refused texts, and each refusal
 * is checked by its exact message. ParseSegmentLines is checked for the segments it builds, the
 * typed items it keeps, its whole-palette default, and which error wins when several lines are
 * bad.
 */
#include "kromby/scheme/segment_text.h"

#include <gtest/gtest.h>

#include "tests/kromby/sprite/sprite_test_util.h"

using fixture::ErrorOf;

namespace {

struct IntCase {
    const char* text;
    int64_t value;  // or kRefused
};
// INT64_MIN lies outside the 32-bit range that every accepted case uses, so it can never collide
// with a real expected value.
constexpr int64_t kRefused = INT64_MIN;

class Conversion : public testing::TestWithParam<IntCase> {};

TEST_P(Conversion, FollowsThePlatformRules) {
    const IntCase& c = GetParam();
    if (c.value == kRefused) {
        EXPECT_EQ(ErrorOf([&] { StrToInt(c.text); }),
                  "'" + std::string(c.text) + "' is not a valid integer value");
    } else {
        EXPECT_EQ(StrToInt(c.text), c.value) << c.text;
    }
}

// Leading blanks and a sign are accepted; trailing ones are not. "$", "0x" and "0X" mark hex, and
// a sign may come before "$". Hex spans the full 32 bits and wraps, so "$FFFFFFFF" is -1, while
// "$100000000" needs a 33rd bit. Decimal stops at the int32 range.
INSTANTIATE_TEST_SUITE_P(
    StrToInt, Conversion,
    testing::Values(IntCase{"0", 0}, IntCase{"255", 255}, IntCase{"  42", 42}, IntCase{"+7", 7},
                    IntCase{"-12", -12}, IntCase{" -0", 0}, IntCase{"$FF", 255},
                    IntCase{"0x1f", 31}, IntCase{"0X10", 16}, IntCase{"-$10", -16},
                    IntCase{"$FFFFFFFF", -1}, IntCase{"2147483647", 2147483647},
                    IntCase{"-2147483648", INT32_MIN}, IntCase{"2147483648", kRefused},
                    IntCase{"$100000000", kRefused}, IntCase{"", kRefused}, IntCase{" ", kRefused},
                    IntCase{"-", kRefused}, IntCase{"$", kRefused}, IntCase{"0x", kRefused},
                    IntCase{"10 ", kRefused}, IntCase{"1a", kRefused}, IntCase{"$G", kRefused},
                    IntCase{"1.5", kRefused}, IntCase{"--1", kRefused},
                    IntCase{"20~30", kRefused}));

// Only the left side of the bad line, "1x", becomes the message argument, not the whole line.
TEST(SegmentLines, ErrorsCarryTheTypedTextAsTheirArgument) {
    EXPECT_EQ(fixture::MessageOf([] {
                  ParseSegmentLines({"0~99", "1x~5"});
              }),
              (kmsg::Message{kmsg::Msg::NotAnInteger, {"1x"}}));
    EXPECT_EQ(fixture::MessageOf([] { ParseSegmentLines({"0~256"}); }),
              (kmsg::Message{kmsg::Msg::PaletteRange, {}}));
}

TEST(SegmentLines, ParsesRangesAsTypedSkippingEmptyLines) {
    // The blank after "~" is accepted as a leading blank, and a reversed range such as 200~100 is
    // kept as typed rather than swapped.
    const TypedSegments t = ParseSegmentLines({"0~99", "", "100~ 255", "200~100", "$10~0x20"});
    // Every parsed segment gets this matrix, with 255 on its diagonal.
    const DyeMatrix m{255, 0, 0, 0, 255, 0, 0, 0, 255};
    EXPECT_EQ(t.Segments, (DyeSegmentList{{0, 99, m}, {100, 255, m}, {200, 100, m}, {16, 32, m}}));
    // Items hold the text as typed, hex prefixes and blanks included, with the empty line left
    // out.
    EXPECT_EQ(t.Items, (std::vector<std::string>{"0~99", "100~ 255", "200~100", "$10~0x20"}));
}

TEST(SegmentLines, NoLinesGiveTheWholePaletteLabelledWithItsExclusiveEnd) {
    // An empty list and a list of only empty lines both fall back to the whole palette, 0..255,
    // yet the item reads "0~256".
    for (const auto& lines : {std::vector<std::string>{}, std::vector<std::string>{"", ""}}) {
        const TypedSegments t = ParseSegmentLines(lines);
        ASSERT_EQ(t.Segments.size(), 1u);
        EXPECT_EQ(t.Segments[0].First, 0);
        EXPECT_EQ(t.Segments[0].Last, 255);
        EXPECT_EQ(t.Items, std::vector<std::string>{"0~256"});
    }
}

TEST(SegmentLines, AnyBadLineRefusesTheWholeText) {
    const struct {
        std::vector<std::string> lines;
        std::string message;
    } cases[] = {
        {{"0~99", "10 ~20"}, "'10 ' is not a valid integer value"},
        {{"0~99", "  "}, "'  ' is not a valid integer value"},  // blanks are a line
        {{"5"}, "'' is not a valid integer value"},
        {{"~5"}, "'' is not a valid integer value"},
        {{"1~2~3"}, "'2~3' is not a valid integer value"},
        {{"0~99", "0~256"}, "只有0~255号调色板是可用的!"},
        {{"-1~5"}, "只有0~255号调色板是可用的!"},
        {{"0~300", "abc~1"}, "'abc' is not a valid integer value"},  // conversion comes first
    };
    // Lines split at the first "~", so "1~2~3" leaves "2~3" as its right side, and a line without
    // "~" has an empty right side. Only truly empty lines are skipped, so "  " is converted and
    // refused. The last case shows that every line is converted before any range is checked,
    // because the out-of-range "0~300" loses to "abc".
    for (const auto& c : cases) EXPECT_EQ(ErrorOf([&] { ParseSegmentLines(c.lines); }), c.message);
}

}  // namespace
