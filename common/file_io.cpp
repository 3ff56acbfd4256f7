#include "kd/file_io.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <random>
#include <system_error>
#include <utility>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace kd {
namespace {

std::string Quoted(const fs::path& path) {
    return "\"" + PathToUtf8(path) + "\"";
}

const char* Verb(IoStep step) {
    switch (step) {
        case IoStep::Open:
            return "Cannot open";
        case IoStep::Read:
            return "Cannot read";
        case IoStep::Create:
            return "Cannot create";
        case IoStep::Write:
            return "Cannot write";
        case IoStep::Close:
            return "Cannot close";
        case IoStep::Replace:
            return "Cannot replace";
        case IoStep::Permissions:
            return "Cannot set permissions of";
        case IoStep::Other:
            break;
    }
    return "Cannot use";
}

[[noreturn]] void Throw(IoStep step, const fs::path& path, const std::string& reason) {
    throw IoError(std::string(Verb(step)) + " " + Quoted(path) + ": " + reason, step);
}

[[noreturn]] void Throw(IoStep step, const fs::path& path, int err) {
    Throw(step, path, std::generic_category().message(err));
}

std::FILE* OpenFile(const fs::path& path, const char* mode) {
#ifdef _WIN32
    std::wstring wmode(mode, mode + std::strlen(mode));
    return _wfopen(path.c_str(), wmode.c_str());
#else
    return std::fopen(path.c_str(), mode);
#endif
}

#ifndef _WIN32

// A descriptor closed on every way out.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    int Release() { return std::exchange(fd_, -1); }
    void Reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// Reads up to `size` bytes at `offset`; fewer only at the end of the file.
size_t ReadAt(int fd, uint8_t* data, size_t size, uint64_t offset, const fs::path& path) {
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size - got, off_t(offset + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Throw(IoStep::Read, path, errno);
        if (n == 0) break;
        got += size_t(n);
    }
    return got;
}

// Opens without blocking (a FIFO would wait for a writer) and without following the read into
// anything but a regular file.
int OpenRegular(const fs::path& path, struct stat& st) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.Get() < 0) Throw(IoStep::Open, path, errno);
    if (::fstat(fd.Get(), &st) != 0) Throw(IoStep::Read, path, errno);
    if (S_ISDIR(st.st_mode)) Throw(IoStep::Read, path, EISDIR);
    if (!S_ISREG(st.st_mode)) Throw(IoStep::Read, path, "not a regular file");
    return fd.Release();
}

// True when `path` is a regular file holding exactly the concatenated `parts`; `exists` tells
// whether anything is there at all.
bool HoldsExactly(const fs::path& path, ByteParts parts, bool& exists) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    exists = fd.Get() >= 0 || errno != ENOENT;
    struct stat st {};
    if (fd.Get() < 0 || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    uint64_t total = 0;
    for (const auto& part : parts) total += part.size();
    if (uint64_t(st.st_size) != total) return false;
    uint8_t chunk[1 << 16];
    uint64_t at = 0;
    for (const auto& part : parts) {
        for (size_t done = 0; done < part.size();) {
            const size_t want = std::min(sizeof chunk, part.size() - done);
            ssize_t n;
            do n = ::pread(fd.Get(), chunk, want, off_t(at));
            while (n < 0 && errno == EINTR);
            if (n <= 0 || std::memcmp(chunk, part.data() + done, size_t(n)) != 0) return false;
            done += size_t(n);
            at += uint64_t(n);
        }
    }
    return true;
}

// All parts in as few calls as the kernel allows: one, for a header and its pixels.
void WriteAll(int fd, ByteParts parts, const fs::path& path) {
    constexpr size_t kMaxParts = 64;
    for (size_t first = 0; first < parts.size(); first += kMaxParts) {
        iovec iov[kMaxParts];
        size_t count = std::min(kMaxParts, parts.size() - first), left = 0;
        for (size_t i = 0; i < count; ++i) {
            iov[i] = {const_cast<uint8_t*>(parts[first + i].data()), parts[first + i].size()};
            left += iov[i].iov_len;
        }
        iovec* at = iov;
        while (left > 0) {
            const ssize_t n = ::writev(fd, at, int(count));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) Throw(IoStep::Write, path, errno);
            left -= size_t(n);
            // Step past what was written: whole parts, then into the first one left.
            size_t done = size_t(n);
            for (; count > 0 && done >= at->iov_len; ++at, --count) done -= at->iov_len;
            if (count > 0) {
                at->iov_base = static_cast<uint8_t*>(at->iov_base) + done;
                at->iov_len -= done;
            }
        }
    }
}

std::string RandomSuffix() {
    thread_local std::minstd_rand rng{std::random_device{}()};
    return std::to_string(rng() % 1000000000u);
}

// Gives the unnamed file `fd` the name `path`; 0 or -1 with errno, as linkat. Linking the
// descriptor itself needs a capability most users lack; naming it through /proc works for all
// but costs a path walk through /proc, so the first is tried only while it works.
int LinkUnnamed(int fd, const fs::path& path) {
    static std::atomic<bool> direct{true};
    if (direct.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return -1;
        direct.store(false, std::memory_order_relaxed);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

// A file being built beside its target before it takes the target's name: unnamed where the
// file system allows it, so that a kill leaves nothing behind.
class PendingFile {
  public:
    PendingFile(const fs::path& target, mode_t mode) : target_(target) {
        fs::path dir = target.parent_path();
        if (dir.empty()) dir = ".";
#ifdef O_TMPFILE
        fd_.Reset(::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (fd_.Get() >= 0) return;
        // Only "this file system has no unnamed files" falls back to a named one.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            Throw(IoStep::Create, target, errno);
#endif
        for (int attempt = 0; attempt < 16; ++attempt) {
            named_ = dir / ("." + target.filename().string() + ".tmp-" + RandomSuffix());
            fd_.Reset(::open(named_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
            if (fd_.Get() >= 0) return;
            if (errno != EEXIST) break;
        }
        const int err = errno;
        named_.clear();
        Throw(IoStep::Create, target, err);
    }
    ~PendingFile() {
        fd_.Reset();
        if (!named_.empty()) ::unlink(named_.c_str());
    }
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    int Descriptor() const {
        return fd_.Get();
    }

    // Gives the file its name if nothing has it yet; false (errno EEXIST) if something has.
    bool Link() {
        if (named_.empty() && LinkUnnamed(fd_.Get(), target_) == 0) return true;
        if (!named_.empty() && ::link(named_.c_str(), target_.c_str()) == 0) {
            ::unlink(named_.c_str());
            named_.clear();
            return true;
        }
        if (errno != EEXIST) Throw(IoStep::Create, target_, errno);
        return false;
    }

    // Puts the file in the place of whatever has the name: linked under a hidden name, then
    // renamed over it (a rename is the one step that replaces a name whole).
    void Replace() {
        for (int attempt = 0; attempt < 16 && named_.empty(); ++attempt) {
            fs::path temp = target_.parent_path() /
                            ("." + target_.filename().string() + ".tmp-" + RandomSuffix());
            if (LinkUnnamed(fd_.Get(), temp) == 0)
                named_ = std::move(temp);
            else if (errno != EEXIST)
                Throw(IoStep::Create, target_, errno);
        }
        if (named_.empty()) Throw(IoStep::Create, target_, EEXIST);
        if (::rename(named_.c_str(), target_.c_str()) != 0) Throw(IoStep::Replace, target_, errno);
        named_.clear();
    }

    void Publish(bool mayExist) {
        if (mayExist || !Link()) Replace();
    }

  private:
    fs::path target_;
    Fd fd_;
    fs::path named_;  // empty while the file has no name
};

#endif

}  // namespace

fs::path PathFromUtf8(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const fs::path& path) {
    std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

void CreateFolders(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) Throw(IoStep::Create, path, ec.message());
}

std::vector<uint8_t> ReadWholeFile(const fs::path& path) {
    std::vector<uint8_t> data;
    ReadWholeFile(path, data);
    return data;
}

void ReadWholeFile(const fs::path& path, std::vector<uint8_t>& data) {
    // One status call on the open file; the buffer keeps its memory and is only resized, so a
    // file of the size read last time costs no clearing.
    std::FILE* f = OpenFile(path, "rb");
    if (!f) Throw(IoStep::Open, path, errno);
#ifdef _WIN32
    struct _stat64 st {};
    const bool known = _fstat64(_fileno(f), &st) == 0;
    const bool directory = known && (st.st_mode & _S_IFMT) == _S_IFDIR;
    const bool regular = known && (st.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat st {};
    const bool known = fstat(fileno(f), &st) == 0;
    const bool directory = known && S_ISDIR(st.st_mode);
    const bool regular = known && S_ISREG(st.st_mode);
#endif
    if (directory) {
        std::fclose(f);
        Throw(IoStep::Read, path, EISDIR);
    }
    data.resize(regular ? size_t(st.st_size) : 0);
    // Read what the size promised, then whatever a growing or special file still has.
    size_t got = std::fread(data.data(), 1, data.size(), f);
    data.resize(got);
    uint8_t chunk[65536];
    while (!std::ferror(f) && !std::feof(f)) {
        size_t n = std::fread(chunk, 1, sizeof chunk, f);
        data.insert(data.end(), chunk, chunk + n);
    }
    const int err = std::ferror(f) ? (errno ? errno : EIO) : 0;
    std::fclose(f);
    if (err) Throw(IoStep::Read, path, err);
}

void ReadWholeFile(const fs::path& path, std::vector<uint8_t>& data, const ReadBounds& bounds) {
#ifdef _WIN32
    // No FIFOs to block on here; the size is checked on what was read.
    ReadWholeFile(path, data);
    if (bounds.wantRest &&
        !bounds.wantRest(std::span(data).first(std::min(bounds.headBytes, data.size())))) {
        data.resize(std::min(bounds.headBytes, data.size()));
        return;
    }
    if (data.size() > bounds.maxBytes)
        Throw(IoStep::Read, path, "larger than " + std::to_string(bounds.maxBytes) + " bytes");
#else
    struct stat st {};
    Fd fd(OpenRegular(path, st));
    const uint64_t size = uint64_t(st.st_size);
    size_t got = 0;
    if (bounds.wantRest) {
        data.resize(size_t(std::min<uint64_t>(bounds.headBytes, size)));
        got = ReadAt(fd.Get(), data.data(), data.size(), 0, path);
        data.resize(got);
        if (!bounds.wantRest(data)) return;
    }
    if (size > bounds.maxBytes)
        Throw(IoStep::Read, path,
              "it holds " + std::to_string(size) + " bytes, more than the " +
                  std::to_string(bounds.maxBytes) + " such a file may have");
    data.resize(size_t(size));
    data.resize(got + ReadAt(fd.Get(), data.data() + got, data.size() - got, got, path));
#endif
}

CheckedFile::CheckedFile(const fs::path& path) : path_(path) {
    file_ = OpenFile(path, "wb");
    if (!file_) Throw(IoStep::Create, path, errno);
}

CheckedFile::CheckedFile(const fs::path& path, std::FILE* adopted) : path_(path), file_(adopted) {}

CheckedFile::~CheckedFile() {
    if (file_) std::fclose(file_);
}

void CheckedFile::Fail(IoStep step, int err) {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    Throw(step, path_, err ? err : EIO);
}

void CheckedFile::Write(const void* data, size_t size) {
    if (size == 0) return;
    if (std::fwrite(data, 1, size, file_) != size) Fail(IoStep::Write, errno);
}

void CheckedFile::Close(bool sync) {
    if (std::fflush(file_) != 0) Fail(IoStep::Write, errno);
#ifndef _WIN32
    if (sync && ::fsync(fileno(file_)) != 0) Fail(IoStep::Write, errno);
#else
    (void)sync;
#endif
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) Throw(IoStep::Close, path_, errno ? errno : EIO);
}

void WriteWholeFile(const fs::path& path, std::span<const uint8_t> bytes) {
    CheckedFile file(path);
    file.Write(bytes);
    file.Close();
}

#ifndef _WIN32
namespace {
// Looking first costs a lookup for every new file, writing first a wasted temporary file for
// every existing one; so each thread does what its last file called for.
thread_local bool expectExisting = true;

// Whether `path` already holds exactly `parts`, looked at only while this thread's files tend to
// exist; `exists` tells whether anything was found there.
bool FoundUnchanged(const fs::path& path, ByteParts parts, bool& exists) {
    exists = false;
    if (!expectExisting) return false;
    if (HoldsExactly(path, parts, exists)) return true;
    expectExisting = exists;
    return false;
}
}  // namespace
#endif

bool WriteFileComplete(const fs::path& path, ByteParts parts) {
#ifdef _WIN32
    ReplaceFile(path, [&](CheckedFile& file) {
        for (const auto& part : parts) file.Write(part);
    });
    return true;
#else
    bool exists;
    if (FoundUnchanged(path, parts, exists)) return false;
    PendingFile file(path, 0666);
    WriteAll(file.Descriptor(), parts, path);
    if (!exists && file.Link()) return true;
    if (!exists) {
        expectExisting = true;
        if (HoldsExactly(path, parts, exists)) return false;
    }
    file.Replace();
    return true;
#endif
}

#ifdef _WIN32
struct StagedFile::Pending {
    fs::path path;
    std::vector<uint8_t> bytes;
};

StagedFile::StagedFile(const fs::path& path, ByteParts parts)
    : pending_(std::make_unique<Pending>(Pending{path, {}})) {
    for (const auto& part : parts)
        pending_->bytes.insert(pending_->bytes.end(), part.begin(), part.end());
}

bool StagedFile::Publish() {
    const bool written = WriteFileComplete(pending_->path, pending_->bytes);
    pending_.reset();
    return written;
}
#else
struct StagedFile::Pending {
    PendingFile file;
    bool mayExist;
};

StagedFile::StagedFile(const fs::path& path, ByteParts parts) {
    bool exists;
    if (FoundUnchanged(path, parts, exists)) return;
    pending_.reset(new Pending{PendingFile(path, 0666), exists});
    WriteAll(pending_->file.Descriptor(), parts, path);
}

bool StagedFile::Publish() {
    if (!pending_) return false;
    if (pending_->mayExist || !pending_->file.Link()) {
        expectExisting = true;
        pending_->file.Replace();
    }
    pending_.reset();
    return true;
}
#endif

StagedFile::StagedFile(StagedFile&&) noexcept = default;
StagedFile& StagedFile::operator=(StagedFile&&) noexcept = default;
StagedFile::~StagedFile() = default;

void ReplaceFile(const fs::path& target, const std::function<void(CheckedFile&)>& fill) {
    std::error_code ec;
    fs::path dest = target;
    // Saving through a link updates the file it names instead of replacing the link.
    if (fs::is_symlink(dest, ec)) {
        fs::path resolved = fs::weakly_canonical(dest, ec);
        if (!ec) dest = resolved;
    }
#ifdef _WIN32
    fs::path dir = dest.parent_path();
    std::string base = dest.filename().string();
    std::random_device rd;
    fs::path temp;
    std::FILE* f = nullptr;
    for (int attempt = 0; attempt < 16 && !f; ++attempt) {
        temp = dir / ("." + base + ".tmp-" + std::to_string(rd() % 1000000000u));
        f = OpenFile(temp, "wbx");  // exclusive: never clobber someone else's file
        if (!f && errno != EEXIST) Throw(IoStep::Create, temp, errno);
    }
    if (!f) Throw(IoStep::Create, temp, EEXIST);
    try {
        CheckedFile file(temp, f);
        fill(file);
        file.Close(/*sync=*/true);
        fs::rename(temp, dest, ec);
        if (ec) Throw(IoStep::Replace, dest, ec.value());
    } catch (...) {
        fs::remove(temp, ec);
        throw;
    }
#else
    struct stat st {};
    const bool exists = ::stat(dest.c_str(), &st) == 0;
    PendingFile pending(dest, 0666);
    // An existing file keeps its permissions; a new one gets the usual ones (umask applied).
    if (exists && ::fchmod(pending.Descriptor(), st.st_mode & 07777) != 0)
        Throw(IoStep::Permissions, dest, errno);
    // The stream gets a descriptor of its own, so that the pending file keeps one to link.
    Fd copy(::dup(pending.Descriptor()));
    std::FILE* f = copy.Get() >= 0 ? ::fdopen(copy.Get(), "wb") : nullptr;
    if (!f) Throw(IoStep::Create, dest, errno);
    copy.Release();
    CheckedFile file(dest, f);
    fill(file);
    file.Close(/*sync=*/true);
    pending.Publish(exists || ::lstat(dest.c_str(), &st) == 0);
#endif
}

}  // namespace kd
