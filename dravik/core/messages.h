// Every line the extractor writes to its log, as a code and its arguments. The texts live in
// one table (messages.cpp); nothing else spells a log line, so a failure travels as a value
// and becomes text only when the log takes it.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace dravik {

enum class Msg : uint8_t {
    // Packages and configuration.
    CloseAllDataFile,
    OpenFails,      // a package name or a cache file's path
    ConfigRefused,  // the file layer's reason, naming the file
    // The index file.
    HdrFlag,
    DatFlag,
    IndexBlockBeyondEnd,
    IndexPastEnd,
    IndexNoMemory,
    IndexHoldsNoImage,
    ListRunsOff,
    ListRunsIntoWalked,
    ChildBeyondSlots,
    ChildAlreadyWalked,
    // Entries.
    EntryPastEnd,
    TablePastEnd,
    TableCellsPastEnd,
    CellsNoMemory,
    NotPalFile,
    // Images. Every record failure takes the record's position as its first argument.
    File,
    Dimensions,
    RecordBeyondDat,
    RecordPastDat,
    RecordNoMemory,
    RecordShort,
    RecordNegativeSize,
    RecordTooLarge,
    RowTablePastRecord,
    RowTableAndPalettePastRecord,
    RowsNoMemory,
    RowStartsPastRecord,
    PixelsNoMemory,
    RowPastImageEnd,
    CreateFails,
    WriteFails,
    // The run as a whole.
    OutOfMemory,
    // Added with PNG output and cancelling.
    FilePng,
    PngNoPixels,
    Cancelled,
};

enum class Severity : uint8_t { Info, Error };

using MessageArg = std::variant<int64_t, std::string>;

// One log line to be: a code and up to four arguments, in the order its text takes them.
struct Message {
    static constexpr size_t kMaxArgs = 4;

    Msg code{};
    uint8_t count = 0;
    std::array<MessageArg, kMaxArgs> args{};

    Message() = default;
    template <typename... Args>
    explicit Message(Msg c, Args&&... a) : code(c), count(uint8_t(sizeof...(Args))) {
        static_assert(sizeof...(Args) <= kMaxArgs);
        size_t k = 0;
        ((args[k++] = Arg(std::forward<Args>(a))), ...);
    }
    // Puts `value` in front of the arguments (a record's position, known only to the caller).
    Message& Prepend(MessageArg value);

  private:
    template <typename T>
    static MessageArg Arg(T&& v) {
        if constexpr (std::is_integral_v<std::decay_t<T>>)
            return int64_t(v);
        else
            return std::string(std::forward<T>(v));
    }
};

// Failures are messages of error severity: one value, one log line.
using Failure = Message;

Severity SeverityOf(Msg code);
// The exact text of the line, without its "[LOG] " or "[ERROR] " tag.
std::string MessageText(const Message& message);
// The same appended to `out`.
void AppendMessageText(std::string& out, const Message& message);

}  // namespace dravik
