// Whole-file reading and checked writing shared by both programs.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kd {

// The step of the file layer that failed.
enum class IoStep { Open, Read, Create, Write, Close, Replace, Permissions, Other };

// A failure of the file layer; the message names the step, the path and the system's reason.
class IoError : public std::runtime_error {
  public:
    explicit IoError(const std::string& what, IoStep step = IoStep::Other)
        : std::runtime_error(what), step_(step) {}
    IoStep Step() const { return step_; }

  private:
    IoStep step_;
};

// Paths travel through the programs as UTF-8 strings; this is the one place they become
// native paths (wide on Windows).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

// Makes the folder `path` with any parents it lacks; an existing folder is fine. A failure (a
// file in the way, no permission) throws IoError naming the path.
void CreateFolders(const std::filesystem::path& path);

std::vector<uint8_t> ReadWholeFile(const std::filesystem::path& path);
// The same into `out`, reusing its memory; on failure `out` holds no meaningful content.
void ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out);

// What a reader of untrusted files accepts before it reads them whole.
struct ReadBounds {
    // A larger file is refused with IoError before anything is read.
    uint64_t maxBytes = 0;
    // Read and shown to `wantRest` first, so that a file of the wrong kind costs `headBytes`
    // whatever its size; when it answers false `out` holds just the head (or the shorter file).
    size_t headBytes = 0;
    std::function<bool(std::span<const uint8_t> head)> wantRest = {};
};

// Reads a regular file of at most `bounds.maxBytes` bytes. Anything else (a directory, a
// device, a FIFO, a socket) is refused with IoError without blocking or reading from it.
void ReadWholeFile(const std::filesystem::path& path, std::vector<uint8_t>& out,
                   const ReadBounds& bounds);

// A file being written: every write, the flush and the close are checked, and any failure
// throws IoError naming the path. A file not closed with Close() is closed on destruction
// without further checks (the caller is already unwinding).
class CheckedFile {
  public:
    // Creates or truncates `path`.
    explicit CheckedFile(const std::filesystem::path& path);
    CheckedFile(const std::filesystem::path& path, std::FILE* adopted);
    ~CheckedFile();
    CheckedFile(const CheckedFile&) = delete;
    CheckedFile& operator=(const CheckedFile&) = delete;

    void Write(const void* data, size_t size);
    void Write(std::span<const uint8_t> bytes) { Write(bytes.data(), bytes.size()); }
    // Flushes and closes; with `sync`, also waits until the data reached the disk.
    void Close(bool sync = false);

    const std::filesystem::path& Path() const { return path_; }

  private:
    [[noreturn]] void Fail(IoStep step, int err);
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
};

// Writes one whole file in a single checked write (create or truncate). For files a user
// keeps, prefer WriteFileComplete: this one leaves a cut-short file behind a failure.
void WriteWholeFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

using ByteParts = std::span<const std::span<const uint8_t>>;

// Puts the concatenated `parts` at `path` so that the name only ever shows a complete file:
// the bytes go to an unnamed temporary file (O_TMPFILE) in the same folder, which is then linked
// under the name, or renamed over an existing file. No failure and no kill leaves a cut-short
// file under `path`; a failure leaves the old file as it was and throws IoError. An existing
// regular file that already holds exactly these bytes is left untouched (re-running an export
// then costs a read instead of freeing and re-allocating the old file's blocks), and false is
// returned; true means the file was written. Where the file system has no unnamed temporary
// files, a named hidden one (".NAME.tmp-N") is used instead, which a kill can leave behind.
bool WriteFileComplete(const std::filesystem::path& path, ByteParts parts);
inline bool WriteFileComplete(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const std::span<const uint8_t> one[1] = {bytes};
    return WriteFileComplete(path, one);
}

// WriteFileComplete in two steps, so that files written on several threads can still take their
// names in an order of the caller's choosing: the constructor writes the bytes under no name (or
// finds exactly them at `path` already), Publish gives them the name. A file dropped before
// Publish leaves nothing behind and `path` as it was. Both steps throw IoError.
class StagedFile {
  public:
    StagedFile(const std::filesystem::path& path, ByteParts parts);
    StagedFile(const std::filesystem::path& path, std::span<const uint8_t> bytes)
        : StagedFile(path, ByteParts(std::array{bytes})) {}
    StagedFile(StagedFile&&) noexcept;
    StagedFile& operator=(StagedFile&&) noexcept;
    ~StagedFile();
    // False when `path` already held these bytes and was left alone. Call it once.
    bool Publish();

  private:
    struct Pending;
    std::unique_ptr<Pending> pending_;  // none once published, or when nothing is to be done
};

// Replaces `target` only once its new content is completely on disk: `fill` writes into an
// unnamed temporary file in the same folder (a named hidden one where the file system has
// none), which is then put in the target's place (keeping an existing target's permissions,
// following a symbolic link to the file it names). On any failure the temporary file is removed,
// the target is left byte for byte as it was, and IoError is thrown.
void ReplaceFile(const std::filesystem::path& target,
                 const std::function<void(CheckedFile&)>& fill);

}  // namespace kd
