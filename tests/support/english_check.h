// Checks of a program's English translation file: it translates every text lupdate finds in the
// sources, into English that keeps the source's placeholders.
#pragma once

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "tests/support/lupdate.h"

namespace fixture {

// Chinese characters and the full-width punctuation that goes with them.
inline bool HasChinese(const QString& text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}

inline std::multiset<QString> Placeholders(const QString& text) {
    std::multiset<QString> found;
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    for (const QRegularExpressionMatch& m : placeholder.globalMatch(text))
        found.insert(m.captured());
    return found;
}

// Every text the sources hold (`extracted`, from lupdate) has a finished English translation in
// `ts` that holds no Chinese and the same placeholders; the file holds no text the sources lost.
// A failure names the text: run lupdate (README, "Translations") and translate what it marks
// unfinished.
inline void ExpectCompleteEnglish(const std::string& ts, const std::set<TextKey>& extracted) {
    const std::optional<std::map<TextKey, TsEntry>> file = ReadTs(ts);
    ASSERT_TRUE(file) << ts;
    for (const TextKey& key : extracted) {
        const std::string where = key.first + ": " + key.second;
        const auto it = file->find(key);
        if (it == file->end()) {
            ADD_FAILURE() << "not in " << ts << " (run lupdate): " << where;
            continue;
        }
        const QString source = QString::fromStdString(key.second);
        const QString english = QString::fromStdString(it->second.Translation);
        EXPECT_TRUE(it->second.Finished && !english.isEmpty()) << "no English yet: " << where;
        EXPECT_FALSE(HasChinese(english)) << where << " -> " << it->second.Translation;
        EXPECT_EQ(Placeholders(english), Placeholders(source))
            << where << " -> " << it->second.Translation;
    }
    for (const auto& [key, entry] : *file)
        EXPECT_TRUE(extracted.count(key) || !entry.Finished)
            << "no longer in the sources (run lupdate -no-obsolete): " << key.first << ": "
            << key.second;
}

}  // namespace fixture
