#include "dravik/core/log.h"

#include <cerrno>
#include <cstdarg>

#include "kd/file_io.h"

namespace dravik {

std::string Format(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0) return {};
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string text(size_t(n), '\0');
    va_start(args, format);
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    return text;
}

Log::~Log() {
    Close();
}

bool Log::Open(const std::filesystem::path& path) {
    Close();
    writeErrno_ = 0;
#ifdef _WIN32
    file_ = _wfopen(path.c_str(), L"wb");
#else
    file_ = std::fopen(path.c_str(), "wb");
#endif
    owned_ = file_ != nullptr;
    return owned_;
}

void Log::Attach(std::FILE* stream) {
    Close();
    writeErrno_ = 0;
    file_ = stream;
    owned_ = false;
}

void Log::Close() {
    if (file_ && owned_) {
        errno = 0;
        Check(std::fclose(file_) == 0);
    } else if (file_) {
        Flush();
    }
    file_ = nullptr;
    owned_ = false;
}

void Log::Flush() {
    if (!file_) return;
    errno = 0;
    Check(std::fflush(file_) == 0);
}

void Log::Check(bool ok) {
    // The first failure's reason is the one worth reporting.
    if (!ok && writeErrno_ == 0) writeErrno_ = errno ? errno : EIO;
}

void Log::Write(const Message& message) {
    const bool error = SeverityOf(message.code) == Severity::Error;
    if (error) ++errors_;
    if (!file_) return;
    line_.assign(error ? "[ERROR] " : "[LOG] ");
    AppendMessageText(line_, message);
    PutLine();
}

void Log::LogInfo(std::string_view message) {
    Put("[LOG] ", message);
}

void Log::LogError(std::string_view message) {
    ++errors_;
    Put("[ERROR] ", message);
}

void Log::Put(std::string_view tag, std::string_view message) {
    if (!file_) return;
    line_.assign(tag);
    line_.append(message);
    PutLine();
}

void Log::PutLine() {
    // Several lines an image: each is put together in one reused buffer and written at once.
    // The file is opened in binary mode so that the line end is CR LF on every platform, as
    // the text-mode stream of the original platform wrote it.
    line_ += "\r\n";
    errno = 0;
    Check(std::fwrite(line_.data(), 1, line_.size(), file_) == line_.size());
}

}  // namespace dravik
