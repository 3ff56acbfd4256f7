// The extractor's log: every step of a run leaves one line, "[LOG] ..." or "[ERROR] ...".
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "dravik/core/messages.h"

namespace dravik {

// printf into a std::string of any length (palette names are made with it). Log lines are
// not: they come from the table of messages.h.
std::string Format(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

class Log {
  public:
    Log() = default;
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Re-creates the file at `path`. On failure the log stays closed and lines are dropped.
    bool Open(const std::filesystem::path& path);
    // Writes to a stream the log does not own (standard output for the command-line tool).
    void Attach(std::FILE* stream);
    void Close();
    void Flush();
    bool IsOpen() const { return file_ != nullptr; }

    // The line of `message`, tagged by its severity: how the extractor writes its log.
    void Write(const Message& message);
    // The two line writers beneath it.
    void LogInfo(std::string_view message);
    void LogError(std::string_view message);

    // True once a line, a flush or the close could not be written: the log is incomplete.
    // `WriteErrno` is the system's reason.
    bool WriteFailed() const { return writeErrno_ != 0; }
    int WriteErrno() const { return writeErrno_; }

    // Error lines asked for since the log was made, whether or not a file took them; a run
    // that logged errors must not look like a clean one.
    int ErrorCount() const { return errors_; }

  private:
    void Put(std::string_view tag, std::string_view message);
    void PutLine();  // line_ with its line end
    void Check(bool ok);

    std::FILE* file_ = nullptr;
    std::string line_;  // the line being put together, its memory kept
    bool owned_ = false;
    int errors_ = 0;
    int writeErrno_ = 0;
};

}  // namespace dravik
