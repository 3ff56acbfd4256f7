// The viewer's one message table: every message that the core raises and that the programs show
// is a code here, with the text that the user reads. The core carries codes and arguments; the
// command-line tool prints the text as it stands, and the windows pass the same text through
// Qt's translation before filling in the arguments, so one translation file covers them all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "kd/english.h"

// The table stays free of Qt, yet lupdate must see its texts. Qt defines this macro the same
// way, so the two definitions agree whichever comes first.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace kmsg {

enum class Msg : uint8_t {
    // Sprite loading and its limits
    BadMagic,
    BadVersion,
    BadCounts,
    TooManyFrames,
    FramePixelBudget,
    FileTooShort,
    BadRow,
    BadFrameSize,
    FrameTooLarge,
    // Drawing, dyeing and export
    NothingLoaded,
    NoSuchFrame,
    PaletteRange,
    TgaTooLarge,
    ImageTooLarge,
    GifTooLarge,
    // Scheme files, palette libraries and typed numbers
    NotAScheme,
    NotALibrary,
    NotAnInteger,
    NoLibraryFolder,
    // What the error box says when an error has no text of its own
    OutOfMemory,
    UnknownError,
    // kromby-cli's command line
    CliNoCommand,
    CliUnknownCommand,
    CliTakesFileAndOut,
    CliTakesOneFile,
    CliSchemeNeedsFile,
    CliInfoTakesNoScheme,
    CliCannotWriteOutput,
    CliOutOfMemory,
    CliUnexpectedFailure,
    CliNeedsValue,
    CliOnlyForExport,
    CliUnknownFormat,
    CliBadScale,
    CliBadDelay,
};

// The translation context of every text below.
inline constexpr char kContext[] = "KrombyMessages";

struct Entry {
    Msg Code;
    const char* Source;  // UTF-8; %1, %2 ... stand for the arguments in order
};

// In the order of Msg. The texts are the translation's source texts: change none of them
// without changing what the user reads.
inline constexpr Entry kTable[] = {
    {Msg::BadMagic, QT_TRANSLATE_NOOP("KrombyMessages", "错误的文件标识！")},
    {Msg::BadVersion, QT_TRANSLATE_NOOP("KrombyMessages", "错误的文件版本，请与作者联系！")},
    {Msg::BadCounts, QT_TRANSLATE_NOOP("KrombyMessages", "错误的精灵数或帧数！")},
    {Msg::TooManyFrames,
     QT_TRANSLATE_NOOP("KrombyMessages", "精灵数或帧数太大，无法加载（共 %1 帧）")},
    {Msg::FramePixelBudget, QT_TRANSLATE_NOOP("KrombyMessages", "第%1帧超出可加载的像素总数")},
    {Msg::FileTooShort,
     QT_TRANSLATE_NOOP("KrombyMessages", "文件不完整：只有 %1 字节，至少需要 %2 字节")},
    {Msg::BadRow, QT_TRANSLATE_NOOP("KrombyMessages", "第%1行遇到错误数据啦！")},
    {Msg::BadFrameSize, QT_TRANSLATE_NOOP("KrombyMessages", "第%1帧的尺寸无效：%2 × %3")},
    {Msg::FrameTooLarge, QT_TRANSLATE_NOOP("KrombyMessages", "第%1帧太大，无法加载：%2 × %3")},
    {Msg::NothingLoaded, QT_TRANSLATE_NOOP("KrombyMessages", "没加载图片，画什么啊！")},
    {Msg::NoSuchFrame, QT_TRANSLATE_NOOP("KrombyMessages", "没有第%1张图片，没法画！")},
    {Msg::PaletteRange, QT_TRANSLATE_NOOP("KrombyMessages", "只有0~255号调色板是可用的!")},
    {Msg::TgaTooLarge, QT_TRANSLATE_NOOP("KrombyMessages", "图片尺寸 %1 × %2 太大，无法导出为TGA")},
    {Msg::ImageTooLarge, QT_TRANSLATE_NOOP("KrombyMessages", "图片尺寸 %1 × %2 太大，无法导出")},
    {Msg::GifTooLarge, QT_TRANSLATE_NOOP("KrombyMessages", "图片尺寸 %1 × %2 太大，无法导出为GIF")},
    {Msg::NotAScheme, QT_TRANSLATE_NOOP("KrombyMessages", "这不是有效的配色方案！")},
    {Msg::NotALibrary, QT_TRANSLATE_NOOP("KrombyMessages", "这可不是有效的调色板配置文件哦！")},
    {Msg::NotAnInteger, QT_TRANSLATE_NOOP("KrombyMessages", "'%1' is not a valid integer value")},
    {Msg::NoLibraryFolder, QT_TRANSLATE_NOOP("KrombyMessages", "找不到调色板文件夹：%1")},
    {Msg::OutOfMemory, QT_TRANSLATE_NOOP("KrombyMessages", "内存不足")},
    {Msg::UnknownError, QT_TRANSLATE_NOOP("KrombyMessages", "未知错误")},
    {Msg::CliNoCommand, QT_TRANSLATE_NOOP("KrombyMessages", "no command given")},
    {Msg::CliUnknownCommand, QT_TRANSLATE_NOOP("KrombyMessages", "unknown command '%1'")},
    {Msg::CliTakesFileAndOut, QT_TRANSLATE_NOOP("KrombyMessages", "'%1' takes FILE and OUT")},
    {Msg::CliTakesOneFile, QT_TRANSLATE_NOOP("KrombyMessages", "'%1' takes one FILE")},
    {Msg::CliSchemeNeedsFile, QT_TRANSLATE_NOOP("KrombyMessages", "--scheme needs a file")},
    {Msg::CliInfoTakesNoScheme, QT_TRANSLATE_NOOP("KrombyMessages", "'info' takes no scheme")},
    {Msg::CliCannotWriteOutput,
     QT_TRANSLATE_NOOP("KrombyMessages", "cannot write to standard output: %1")},
    {Msg::CliOutOfMemory, QT_TRANSLATE_NOOP("KrombyMessages", "out of memory")},
    {Msg::CliUnexpectedFailure, QT_TRANSLATE_NOOP("KrombyMessages", "unexpected failure")},
    {Msg::CliNeedsValue, QT_TRANSLATE_NOOP("KrombyMessages", "%1 needs a value")},
    {Msg::CliOnlyForExport, QT_TRANSLATE_NOOP("KrombyMessages", "'%1' takes no %2")},
    {Msg::CliUnknownFormat,
     QT_TRANSLATE_NOOP("KrombyMessages", "unknown format '%1' (tga, png, apng, gif or sheet)")},
    {Msg::CliBadScale,
     QT_TRANSLATE_NOOP("KrombyMessages", "--scale takes a whole number from 1 to 8, not '%1'")},
    {Msg::CliBadDelay,
     QT_TRANSLATE_NOOP("KrombyMessages", "--delay takes a positive whole number of ms, not '%1'")},
};

inline constexpr size_t kCodeCount = std::size(kTable);

consteval bool TableFollowsTheEnum() {
    for (size_t i = 0; i < kCodeCount; ++i)
        if (size_t(kTable[i].Code) != i) return false;
    return true;
}
static_assert(TableFollowsTheEnum(), "kTable lists every code once, in the order of Msg");

// The text with %1, %2 ... in place of the arguments: the translation's source text.
constexpr const char* SourceText(Msg code) {
    return kTable[size_t(code)].Source;
}

// The table's English: the finished translations of kContext in the windows' translation file
// (kromby/translations/kromby_en.ts), turned into this table when the program is built.
extern const kd::EnglishTable kEnglish;

// The English of the text, or the text as the table spells it where it has none yet.
const char* EnglishText(Msg code);

// One argument of a message: a number or a text (a path, the characters the user typed).
class Arg {
  public:
    template <class T>
    requires std::is_integral_v<T> Arg(T number) : value_(int64_t(number)) {}
    Arg(std::string text) : value_(std::move(text)) {}
    Arg(std::string_view text) : value_(std::string(text)) {}
    Arg(const char* text) : value_(std::string(text)) {}

    // Numbers in plain decimal; texts as they are.
    std::string Text() const;
    const std::variant<int64_t, std::string>& Value() const { return value_; }
    friend bool operator==(const Arg&, const Arg&) = default;

  private:
    std::variant<int64_t, std::string> value_;
};

struct Message {
    Msg Code;
    std::vector<Arg> Args;
    friend bool operator==(const Message&, const Message&) = default;
};

// Puts argument n in place of %n, in one pass over `source`, so an argument that itself holds
// "%2" stays as it is. A placeholder without its argument is left standing.
std::string Fill(std::string_view source, const std::vector<std::string>& args);

// The message as the user reads it, in UTF-8: the table's text, or its English.
std::string Text(const Message& message, bool english = false);

// A code named by its text, checked at compile time: a literal that is not the text of an
// argument-free message does not compile. Lets a test or a caller say what the user reads.
struct Named {
    Msg Code;
    template <size_t N>
    consteval Named(const char (&text)[N]) : Code(Find(std::string_view(text, N - 1))) {}

  private:
    static consteval Msg Find(std::string_view text) {
        for (const Entry& e : kTable)
            if (std::string_view(e.Source) == text &&
                std::string_view(e.Source).find('%') == std::string_view::npos)
                return e.Code;
        throw "not the text of a message without arguments";
    }
};

}  // namespace kmsg
