/*
 * Turns a message code and its arguments into the text the user reads: each argument becomes a
 * string, and Fill puts them into the table's source text, or into its English when asked.
 */
#include "kromby/messages/messages.h"

namespace kmsg {

std::string Arg::Text() const {
    if (const int64_t* n = std::get_if<int64_t>(&value_)) return std::to_string(*n);
    return std::get<std::string>(value_);
}

std::string Fill(std::string_view source, const std::vector<std::string>& args) {
    std::string out;
    out.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i) {
        const char c = source[i];
        // Only one digit follows the percent sign, so "%10" reads as argument 1 followed by "0",
        // and "%0" or a trailing "%" is copied as it is.
        if (c == '%' && i + 1 < source.size() && source[i + 1] >= '1' && source[i + 1] <= '9') {
            const size_t n = size_t(source[i + 1] - '1');
            // With args {"a","b"}, "%2" gives n = 1 and becomes "b"; "%3" gives n = 2, which is
            // past the end, so "%3" is copied character by character.
            if (n < args.size()) {
                out += args[n];
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

const char* EnglishText(Msg code) {
    const char* english = kEnglish.Find(SourceText(code));
    return english ? english : SourceText(code);
}

std::string Text(const Message& message, bool english) {
    std::vector<std::string> args;
    args.reserve(message.Args.size());
    for (const Arg& a : message.Args) args.push_back(a.Text());
    return Fill(english ? EnglishText(message.Code) : SourceText(message.Code), args);
}

}  // namespace kmsg
