#include "kromby/messages/messages.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

#include "kromby/messages/kromby_error.h"

namespace {

using kmsg::Msg;

TEST(MessageTable, CodesWithTheirArgumentsReadAsTheUserSeesThem) {
    struct Row {
        kmsg::Message Message;
        std::string Text;
    };
    const std::vector<Row> rows{
        {{Msg::BadMagic, {}}, "错误的文件标识！"},
        {{Msg::BadVersion, {}}, "错误的文件版本，请与作者联系！"},
        {{Msg::BadCounts, {}}, "错误的精灵数或帧数！"},
        {{Msg::BadRow, {7}}, "第7行遇到错误数据啦！"},
        {{Msg::BadRow, {0}}, "第0行遇到错误数据啦！"},
        {{Msg::BadFrameSize, {3, -4, 2}}, "第3帧的尺寸无效：-4 × 2"},
        {{Msg::FileTooShort, {uint64_t(20), uint64_t(528)}},
         "文件不完整：只有 20 字节，至少需要 528 字节"},
        {{Msg::NoSuchFrame, {-1}}, "没有第-1张图片，没法画！"},
        {{Msg::PaletteRange, {}}, "只有0~255号调色板是可用的!"},
        {{Msg::NotAScheme, {}}, "这不是有效的配色方案！"},
        {{Msg::NotALibrary, {}}, "这可不是有效的调色板配置文件哦！"},
        {{Msg::NotAnInteger, {"10 "}}, "'10 ' is not a valid integer value"},
        {{Msg::NotAnInteger, {""}}, "'' is not a valid integer value"},
        {{Msg::NoLibraryFolder, {"/opt/kromby/大话调色板"}},
         "找不到调色板文件夹：/opt/kromby/大话调色板"},
        {{Msg::CliUnknownCommand, {"play"}}, "unknown command 'play'"},
    };
    for (const Row& row : rows) EXPECT_EQ(kmsg::Text(row.Message), row.Text);
}

TEST(MessageTable, ArgumentsAreFilledInOnePass) {
    // A typed text or a path may itself hold a placeholder; it is shown as typed.
    EXPECT_EQ(kmsg::Text({Msg::NotAnInteger, {"%1%2"}}), "'%1%2' is not a valid integer value");
    EXPECT_EQ(kmsg::Fill("%2 before %1", {"a", "%1"}), "%1 before a");
    // A placeholder without its argument stays, so a missing argument shows instead of vanishing.
    EXPECT_EQ(kmsg::Fill("第%1帧：%2 × %3", {"5"}), "第5帧：%2 × %3");
    EXPECT_EQ(kmsg::Fill("100%", {"x"}), "100%");
}

TEST(KrombyErrorTest, CarriesItsCodeAndArgumentsAndReadsAsTheTable) {
    const KrombyError e(Msg::FrameTooLarge, int32_t(2), int64_t(70000), int64_t(70000));
    EXPECT_EQ(e.Message(), (kmsg::Message{Msg::FrameTooLarge, {2, 70000, 70000}}));
    EXPECT_EQ(std::string(e.what()), "第2帧太大，无法加载：70000 × 70000");
    EXPECT_EQ(std::string(e.what()), kmsg::Text(e.Message()));

    // Numbers stay numbers and texts stay texts, for a translation to format as it likes.
    const KrombyError typed(Msg::NotAnInteger, std::string("12"));
    EXPECT_TRUE(std::holds_alternative<std::string>(typed.Message().Args.at(0).Value()));
    EXPECT_TRUE(std::holds_alternative<int64_t>(e.Message().Args.at(0).Value()));

    // A message without arguments may be named by its text; it still carries the code.
    const KrombyError named("错误的文件标识！");
    EXPECT_EQ(named.Message(), (kmsg::Message{Msg::BadMagic, {}}));
}

// kromby-cli's English comes from the windows' translation file: every text of the table has a
// finished translation there, free of Chinese, with the same placeholders. A failure names the
// text to translate in kromby/translations/kromby_en.ts.
TEST(MessageTable, EveryTextHasItsEnglish) {
    auto placeholders = [](std::string_view text) {
        std::multiset<std::string> found;
        for (size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', at + 1))
            if (at + 1 < text.size() && text[at + 1] >= '1' && text[at + 1] <= '9')
                found.insert(std::string(text.substr(at, 2)));
        return found;
    };
    for (const kmsg::Entry& e : kmsg::kTable) {
        const char* english = kmsg::kEnglish.Find(e.Source);
        ASSERT_NE(english, nullptr) << "no English yet: " << e.Source;
        EXPECT_EQ(placeholders(english), placeholders(e.Source)) << e.Source << " -> " << english;
        for (const unsigned char c : std::string_view(english))
            // nothing from U+2000 on (lead byte 0xE2): no Chinese, no full-width marks
            EXPECT_LT(c, 0xE2) << e.Source << " -> " << english;
    }
}

TEST(MessageTable, EnglishFillsTheSameArguments) {
    EXPECT_EQ(kmsg::Text({Msg::BadMagic, {}}, true), "Wrong file signature!");
    EXPECT_EQ(kmsg::Text({Msg::BadFrameSize, {3, -4, 2}}, true),
              "Frame 3 has an invalid size: -4 × 2");
    EXPECT_EQ(kmsg::Text({Msg::CliUnknownCommand, {"play"}}, true), "unknown command 'play'");
    EXPECT_EQ(kmsg::Text({Msg::BadMagic, {}}, false), "错误的文件标识！");
}

}  // namespace
