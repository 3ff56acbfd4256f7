// English for the command-line tools, which have no Qt: whether the user's locale is English,
// and tables of English texts generated at build time from the windows' translation files
// (common/english_table.cmake), so each English text is written once, in its .ts file.
#pragma once

#include <cstddef>
#include <string_view>

namespace kd {

struct EnglishText {
    const char* Source;   // the source text, as the program spells it
    const char* English;  // its finished translation
};

struct EnglishTable {
    const EnglishText* Texts;
    size_t Count;

    // The English of `source`, or nullptr where it has none yet.
    const char* Find(std::string_view source) const;
};

// True when messages are to be English: the first set of LC_ALL, LC_MESSAGES and LANG (the C
// library's order) names the English language ("en", "en_US.UTF-8", "en_GB@euro"). C, POSIX,
// nothing set and every other language are not English.
bool EnglishLocale(const char* lcAll, const char* lcMessages, const char* lang);
// The same for this process's environment.
bool EnglishEnvironment();

}  // namespace kd
