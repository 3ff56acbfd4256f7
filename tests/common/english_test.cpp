// The command-line tools' choice of English and their generated English tables.
#include "kd/english.h"

#include <gtest/gtest.h>

namespace {

// Each row gives LC_ALL, LC_MESSAGES and LANG. The first non-empty one decides, as "C" in LC_ALL
// overriding an English LANG shows. By the rows, "en" alone or followed by "_", "." or "@" is
// English, while "eng", "C", "POSIX" and all three unset are not.
TEST(EnglishLocale, TheFirstSetOfLcAllLcMessagesAndLangDecides) {
    const struct {
        const char *all, *messages, *lang;
        bool english;
    } cases[] = {
        {nullptr, nullptr, "en_US.UTF-8", true},
        {nullptr, nullptr, "en_GB", true},
        {nullptr, nullptr, "en", true},
        {nullptr, nullptr, "en@boldquot", true},
        {"", "", "en_AU.UTF-8", true},  // empty counts as unset
        {nullptr, "en_US.UTF-8", "zh_CN.UTF-8", true},
        {"C", nullptr, "en_US.UTF-8", false},
        {nullptr, "zh_CN.UTF-8", "en_US.UTF-8", false},
        {nullptr, nullptr, "zh_CN.UTF-8", false},
        {nullptr, nullptr, "C", false},
        {nullptr, nullptr, "C.UTF-8", false},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "de_DE.UTF-8", false},
        {nullptr, nullptr, "eng", false},
        {nullptr, nullptr, nullptr, false},
    };
    // An unset variable prints as "-" in the failure message.
    for (const auto& c : cases)
        EXPECT_EQ(kd::EnglishLocale(c.all, c.messages, c.lang), c.english)
            << (c.all ? c.all : "-") << " " << (c.messages ? c.messages : "-") << " "
            << (c.lang ? c.lang : "-");
}

// Lookup matches a whole source text only. The longer entry is found even though the shorter one
// is its prefix, and a bare prefix or the empty string finds nothing.
TEST(EnglishTable, FindsTheWholeSourceTextOnly) {
    const kd::EnglishText texts[] = {{"关闭", "Close"}, {"关闭文件", "Close File"}};
    const kd::EnglishTable table{texts, 2};
    EXPECT_STREQ(table.Find("关闭文件"), "Close File");
    EXPECT_STREQ(table.Find("关闭"), "Close");
    EXPECT_EQ(table.Find("关"), nullptr);
    EXPECT_EQ(table.Find(""), nullptr);
}

}  // namespace
