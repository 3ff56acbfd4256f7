/*
 * Finds English texts by source string and decides from LC_ALL, LC_MESSAGES and LANG whether the
 * locale is English.
 */
#include "kd/english.h"

#include <cstdlib>

namespace kd {

const char* EnglishTable::Find(std::string_view source) const {
    // A linear scan where the first match wins. nullptr means no entry.
    for (size_t i = 0; i < Count; ++i)
        if (source == Texts[i].Source) return Texts[i].English;
    return nullptr;
}

bool EnglishLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    const char* chosen = "";
    // The first set, non-empty variable decides, and later ones are ignored.
    for (const char* v : {lcAll, lcMessages, lang})
        if (v && *v) {
            chosen = v;
            break;
        }
    const std::string_view name(chosen);
    // "en", "en_GB", "en.UTF-8" match. "eng", "es" and all-unset do not.
    return name.substr(0, 2) == "en" &&
           (name.size() == 2 || name[2] == '_' || name[2] == '.' || name[2] == '@');
}

bool EnglishEnvironment() {
    return EnglishLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
}

}  // namespace kd
