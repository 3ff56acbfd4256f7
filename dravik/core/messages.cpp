/*
 * Turns a Message, which is a code with up to four integer or string arguments, into its log text.
 * A constexpr table gives each code a severity and a printf-style text. A static_assert proves the
 * table has one row per code in enum order, so EntryOf can index it directly. AppendMessageText
 * walks the text directive by directive and hands each one, with the next argument, to
 * AppendConversion. That function writes strings as they are, plain "%d", "%u" and "%.Nd" numbers
 * through to_chars, and any other directive through snprintf widened to long long.
 */
#include "dravik/core/messages.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace dravik {
namespace {

struct Entry {
    Msg code;
    Severity severity;
    const char* text;  // printf conversions, one per argument
};

// Short aliases, so that each row of the table fits on one line.
constexpr Severity I = Severity::Info, E = Severity::Error;

// The table: the first entries are the extractor's classic lines, the rest say what the
// classic extractor left undetected.
constexpr Entry kTable[] = {
    {Msg::CloseAllDataFile, I, "CloseAllDataFile."},
    {Msg::OpenFails, E, "Open \"%s\" fails."},
    {Msg::ConfigRefused, E, "%s; the configuration is not read."},
    {Msg::HdrFlag, E, "v3d.hdr's flag error!"},
    {Msg::DatFlag, E, "v3d.dat's flag error!"},
    {Msg::IndexBlockBeyondEnd, E, "v3d.hdr's index block at %u lies beyond the end of the file."},
    {Msg::IndexPastEnd, E, "v3d.hdr's index of %u bytes runs past the end of the file."},
    {Msg::IndexNoMemory, E, "malloc for v3dh index fails."},
    {Msg::IndexHoldsNoImage, E, "v3d.hdr's index holds no image."},
    {Msg::ListRunsOff, E, "Index list at slot %u runs off the end of the %u slots."},
    {Msg::ListRunsIntoWalked, E,
     "Index list at slot %u runs into slot %u, which was already walked."},
    {Msg::ChildBeyondSlots, E,
     "Index slot %u: its child list at slot %u lies beyond the %u slots."},
    {Msg::ChildAlreadyWalked, E, "Index slot %u: its child list at slot %u was already walked."},
    {Msg::EntryPastEnd, E, "Entry record at %u runs past the end of v3d.hdr."},
    {Msg::TablePastEnd, E, "Image table at %u runs past the end of v3d.hdr."},
    {Msg::TableCellsPastEnd, E, "Image table at %u (%d x %d cells) runs past the end of v3d.hdr."},
    {Msg::CellsNoMemory, E, "malloc offset list for dat fails."},
    {Msg::NotPalFile, E, "%s is not a pal file."},
    {Msg::File, I, "File:\"%.8d_%.4d_%.4d.tga\""},
    {Msg::Dimensions, I, "KeyX:%d, KeyY:%d, Width:%d, Height:%d"},
    {Msg::RecordBeyondDat, E, "Image record at %u lies beyond the end of v3d.dat."},
    {Msg::RecordPastDat, E, "Image record at %u runs past the end of v3d.dat."},
    {Msg::RecordNoMemory, E, "Image record at %u needs more memory than there is (%u bytes)."},
    {Msg::RecordShort, E, "Image record at %u is shorter than its 16-byte header (%d bytes)."},
    {Msg::RecordNegativeSize, E, "Image record at %u has a negative size (%d x %d)."},
    {Msg::RecordTooLarge, E, "Image record at %u is too large (%d x %d)."},
    {Msg::RowTablePastRecord, E,
     "Image record at %u has a row-offset table that runs past its %d bytes."},
    {Msg::RowTableAndPalettePastRecord, E,
     "Image record at %u has a row-offset table and palette that runs past its %d bytes."},
    {Msg::RowsNoMemory, E, "Image record at %u needs more memory than there is (%d rows)."},
    {Msg::RowStartsPastRecord, E, "Image record at %u has row %d starting past its %d bytes."},
    {Msg::PixelsNoMemory, E, "Image record at %u needs more memory than there is (%d x %d)."},
    {Msg::RowPastImageEnd, E, "Image record at %u has row %d running past the image's end."},
    {Msg::CreateFails, E, "create \"%s\" fails."},
    {Msg::WriteFails, E, "write \"%s\" fails."},
    {Msg::OutOfMemory, E, "Out of memory: the run stops here."},
    {Msg::FilePng, I, "File:\"%.8d_%.4d_%.4d.png\""},
    {Msg::PngNoPixels, E, "Image record at %u has no pixels: no PNG is written."},
    {Msg::Cancelled, I, "Cancelled."},
};

// Fails at the first row whose code is not its own position, and when the table stops before
// Cancelled. With a row missing, every later code sits one place early.
constexpr bool TableInOrder() {
    size_t k = 0;
    for (const Entry& e : kTable)
        if (size_t(e.code) != k++) return false;
    return k == size_t(Msg::Cancelled) + 1;
}
static_assert(TableInOrder(), "one table entry per code, in the order of the enum");

// There is no bounds check here: the static_assert and a valid enumerator keep the index inside
// the table.
const Entry& EntryOf(Msg code) {
    return kTable[size_t(code)];
}

// Appends `value` as "%d", "%u" or "%.Nd" do (a sign, then the digits, zero-padded to N); false
// for any other directive. The log's most frequent lines are made of these.
bool AppendPlainNumber(std::string& out, std::string_view directive, int64_t value) {
    const char conversion = directive.back();
    size_t precision = 0;
    // "%.4d" has size 4 and precision 4, and "%d" has size 2. "%.10d" matches neither form and is
    // left to snprintf. For -7 with "%.4d" the sign comes first, then three zeros pad the one
    // digit, giving "-0007" as printf does.
    if (directive.size() == 4 && directive[1] == '.' && directive[2] >= '1' && directive[2] <= '9')
        precision = size_t(directive[2] - '0');
    else if (directive.size() != 2)
        return false;
    uint64_t magnitude;
    if (conversion == 'd' || conversion == 'i') {
        if (value < 0) out += '-';
        // Subtracting in unsigned arithmetic keeps INT64_MIN from overflowing when its sign is
        // dropped.
        magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    } else if (conversion == 'u') {
        // A negative value is taken modulo 2^64 here.
        magnitude = uint64_t(value);
    } else {
        return false;
    }
    // 24 bytes hold the 20 digits of the largest uint64_t.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
    const size_t length = size_t(end - digits);
    if (precision > length) out.append(precision - length, '0');
    out.append(digits, length);
    return true;
}

// Appends one conversion (`directive` from '%' through its conversion letter) of `arg`.
void AppendConversion(std::string& out, std::string_view directive, const MessageArg& arg) {
    char format[24], piece[64];
    const char conversion = directive.back();
    if (conversion == 's') {
        // A number argument under "%s" appends nothing, and any width or precision on "%s" is not
        // applied.
        if (const std::string* s = std::get_if<std::string>(&arg)) out += *s;
        return;
    }
    const int64_t* v = std::get_if<int64_t>(&arg);
    // A string argument under a numeric directive prints as 0.
    const int64_t value = v ? *v : 0;
    if (AppendPlainNumber(out, directive, value)) return;
    // Same flags, width and precision, at the width of a long long.
    const size_t n = std::min(directive.size() - 1, sizeof format - 4);
    std::memcpy(format, directive.data(), n);
    format[n] = 'l';
    format[n + 1] = 'l';
    format[n + 2] = conversion;
    format[n + 3] = '\0';
    int length;
    if (conversion == 'd' || conversion == 'i')
        length = std::snprintf(piece, sizeof piece, format, static_cast<long long>(value));
    else
        length = std::snprintf(piece, sizeof piece, format, static_cast<unsigned long long>(value));
    // snprintf returns the untruncated length, so the min keeps the append to the at most 63
    // characters actually written.
    if (length > 0) out.append(piece, std::min(size_t(length), sizeof piece - 1));
}

}  // namespace

Message& Message::Prepend(MessageArg value) {
    // When all four arguments are already set, the last one falls off. For arguments (a, b), count
    // becomes 3 and the array becomes (value, a, b).
    if (count < kMaxArgs) ++count;
    for (size_t k = count - 1; k > 0; --k) args[k] = std::move(args[k - 1]);
    args[0] = std::move(value);
    return *this;
}

Severity SeverityOf(Msg code) {
    return EntryOf(code).severity;
}

std::string MessageText(const Message& message) {
    std::string out;
    AppendMessageText(out, message);
    return out;
}

void AppendMessageText(std::string& out, const Message& message) {
    const std::string_view text = EntryOf(message.code).text;
    // The index of the next argument to use, advanced once per directive.
    size_t next = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t percent = text.find('%', at);
        if (percent == std::string_view::npos) {
            out.append(text.substr(at));
            break;
        }
        out.append(text.substr(at, percent - at));
        // "%%" writes one percent sign and takes no argument.
        if (percent + 1 < text.size() && text[percent + 1] == '%') {
            out += '%';
            at = percent + 2;
            continue;
        }
        // Everything from '%' up to the first conversion letter (flags, width, precision) forms
        // the directive.
        const size_t end = text.find_first_of("diuxXs", percent + 1);
        if (end == std::string_view::npos) break;  // the table holds no such text
        // Static, so that the reference to it outlives the call. Directives beyond the given
        // arguments print as 0.
        static const MessageArg kNone = int64_t(0);
        AppendConversion(out, text.substr(percent, end - percent + 1),
                         next < message.count ? message.args[next] : kNone);
        ++next;
        at = end + 1;
    }
}

}  // namespace dravik
