/*
 * Reads the cache's index and data files. CacheFile reads a regular file at absolute positions,
 * either through stdio or, for View, through pread into a reusable window. IndexWalk opens the
 * index file, checks its magic and loads the slot array, then walks lists of slots depth first on
 * an explicit stack. Next hands out each nonzero cell of an entry's table, with that entry's
 * palette, the waiting messages and the progress percentages. The calls must come in this order:
 * Open, CheckMagic, ReadIndex, then Next until it returns false.
 */
#include "dravik/core/index.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "dravik/core/wfile.h"
#include "kd/file_io.h"
#include "kd/le.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace dravik {
namespace {

#ifdef _WIN32
// Returns 0 on success, as fseek does; ReadAt treats anything else as nothing read.
int SeekTo(std::FILE* f, uint64_t at) {
    return _fseeki64(f, int64_t(at), SEEK_SET);
}
#else
int SeekTo(std::FILE* f, uint64_t at) {
    return fseeko(f, off_t(at), SEEK_SET);
}
#endif

}  // namespace

CacheFile::~CacheFile() {
    Close();
}

// Any file already open is closed first, so one CacheFile can be reused. Anything but a regular
// file is refused, and size_ is taken once, at open.
bool CacheFile::Open(const std::filesystem::path& path) {
    Close();
#ifdef _WIN32
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    file_ = _wfopen(path.c_str(), L"rb");
    if (!file_) return false;
    const auto size = std::filesystem::file_size(path, ec);
    // If the size cannot be read, size_ is 0, and every later ReadAt returns 0.
    size_ = ec ? 0 : uint64_t(size);
#else
    // Without O_NONBLOCK, opening a FIFO would wait for a writer that may never come.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // fstat checks the descriptor just opened, so the type test and the read concern the same
    // file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    // On success fdopen owns fd; on failure fd is still ours to close.
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        ::close(fd);
        return false;
    }
    size_ = uint64_t(st.st_size);
#endif
    // Records are read in file order; a large buffer lets most seeks land inside it.
    buffer_.reset(new (std::nothrow) char[1 << 16]);
    // If allocation fails, stdio keeps its own buffer and reads still work.
    if (buffer_) std::setvbuf(file_, buffer_.get(), _IOFBF, 1 << 16);
    return true;
}

// fclose comes before buffer_.reset() because the stream uses that buffer. The window is emptied
// so a reopened file never serves old bytes.
void CacheFile::Close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
    buffer_.reset();
    size_ = 0;
    windowAt_ = 0;
    windowLength_ = 0;
}

// Returns the bytes read, which can be short at the end: with size_ 100, a read of 8 at 98 gives
// 2. A closed file, an empty request or a position at or past size_ gives 0.
size_t CacheFile::ReadAt(uint64_t position, void* destination, size_t size) {
    if (!file_ || size == 0 || position >= size_) return 0;
    if (SeekTo(file_, position) != 0) return 0;
    return std::fread(destination, 1, size, file_);
}

size_t CacheFile::ReadUnbuffered(uint64_t position, void* destination, size_t size) {
#ifdef _WIN32
    return ReadAt(position, destination, size);
#else
    // Retries on EINTR and stops at end of file or on an error, returning what was read so far.
    if (!file_ || size == 0 || position >= size_) return 0;
    // Every buffered read seeks first, so reading beside the buffer loses nothing.
    const int fd = ::fileno(file_);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, static_cast<char*>(destination) + done, size - done,
                                  off_t(position + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += size_t(n);
    }
    return done;
#endif
}

// The span points into window_ and is valid only until the next View call. It can be shorter than
// size near the end of the file, or when size is over kFar.
std::span<const uint8_t> CacheFile::View(uint64_t position, size_t size) {
    // Far: several records of the largest size; near: a typical record with its length.
    constexpr size_t kFar = 256 << 10, kNear = 16 << 10;
    static_assert(kFar >= 2 + 0xFFFF, "a record always fits");
    const uint64_t windowEnd = windowAt_ + windowLength_;
    if (position < windowAt_ || position + size > windowEnd) {
        if (!window_) window_.reset(new uint8_t[kFar]);
        // A request inside or right after the window is taken as reading onward and gets a far
        // read. For example, with a window at 1000 and a request of 50 at 500, 16,384 bytes are
        // read from 500.
        const bool onward = position >= windowAt_ && position <= windowEnd;
        const size_t want = std::min(kFar, std::max(size, onward ? kFar : kNear));
        windowAt_ = position;
        // Zeroed first, so a failed read leaves an empty window rather than an old length.
        windowLength_ = 0;
        windowLength_ = ReadUnbuffered(position, window_.get(), want);
    }
    const size_t at = size_t(position - windowAt_);
    return {window_.get() + at, std::min(size, windowLength_ - at)};
}

std::optional<Failure> CheckDatMagic(CacheFile& dat) {
    // Zeroed so that a file shorter than 8 bytes fails the magic test.
    uint8_t head[8] = {};
    dat.ReadAt(0, head, sizeof head);
    if (kd::LoadU32(head) != kDatMagic) return Failure(Msg::DatFlag);
    return std::nullopt;
}

IndexWalk::IndexWalk(const WPackages& packages) : packages_(packages) {}
IndexWalk::~IndexWalk() = default;

// Counts the nonzero cells of every entry, without palettes. Returns 0 when the index cannot be
// opened or read.
int64_t IndexWalk::CountImages(const std::filesystem::path& hdrPath) {
    static const WPackages kNone;
    IndexWalk walk(kNone);
    walk.palettes_ = false;
    if (walk.Open(hdrPath) || walk.CheckMagic() || walk.ReadIndex()) return 0;
    int64_t count = 0;
    WalkItem item;
    while (walk.Next(item)) ++count;
    return count;
}

std::optional<Failure> IndexWalk::Open(const std::filesystem::path& hdrPath) {
    if (!hdr_.Open(hdrPath)) return Failure(Msg::OpenFails, kd::PathToUtf8(hdrPath));
    hdr_.ReadAt(0, head_, sizeof head_);
    return std::nullopt;
}

std::optional<Failure> IndexWalk::CheckMagic() {
    if (kd::LoadU32(head_) != kHdrMagic) return Failure(Msg::HdrFlag);
    return std::nullopt;
}

std::optional<Failure> IndexWalk::ReadIndex() {
    // The index block's position is the third word of the head; the block's second word is the
    // slot array's size.
    const uint64_t indexPos = kd::LoadU32(head_ + 8);
    uint8_t block[8] = {};
    if (hdr_.ReadAt(indexPos, block, 8) != 8) return Failure(Msg::IndexBlockBeyondEnd, indexPos);
    // The 8-byte read above succeeded, so indexPos + 8 is at most Size() and the bound below
    // cannot wrap.
    const uint32_t indexSize = kd::LoadU32(block + 4);
    // The slot array must be in the file: a size read from a damaged index must not decide
    // how much memory we take.
    if (indexSize > hdr_.Size() - indexPos - 8) return Failure(Msg::IndexPastEnd, indexSize);
    // At least one byte, so an empty index still allocates and gives total_ 0.
    slots_.reset(new (std::nothrow) uint8_t[indexSize ? indexSize : 1]);
    if (!slots_) return Failure(Msg::IndexNoMemory);
    hdr_.ReadAt(indexPos + 8, slots_.get(), indexSize);
    // Bytes past the last whole slot are ignored.
    total_ = indexSize / kSlotSize;
    return std::nullopt;
}

// s must be below total_.
IndexWalk::Slot IndexWalk::SlotAt(uint32_t s) const {
    const uint8_t* p = slots_.get() + size_t(s) * kSlotSize;
    return {kd::LoadU32(p), kd::LoadU32(p + 4), kd::LoadU32(p + 8)};
}

// Called only after total_ was found nonzero. For example, counter_ 3 with total_ 12 gives 25.
void IndexWalk::Progress() {
    progress_.push_back(int(int64_t(counter_) * 100 / total_));
}

// Every slot is passed at most once: a list that reaches a slot already passed (a cycle, or a
// list shared by two entries) ends there, which bounds the walk by the size of the index. The
// lists wait on an explicit stack, so deep nesting cannot overflow the call stack.
void IndexWalk::EnterChild(uint32_t parent, uint32_t start) {
    if (start >= total_)
        Say(Message(Msg::ChildBeyondSlots, parent, start, total_));
    else if (passed_[start])
        Say(Message(Msg::ChildAlreadyWalked, parent, start));
    else
        stack_.push_back({start, start});
}

// Cells come out row by row. With columns_ 3, cell 4 is row 1, column 1. After the last entry, one
// final 100 is queued, and the remaining messages go out with no image.
bool IndexWalk::Next(WalkItem& item) {
    for (;;) {
        while (cell_ < cells_.size()) {
            const size_t k = cell_++;
            if (cells_[k] == 0) continue;
            item.sequence = sequence_;
            item.row = int32_t(k / size_t(columns_));
            item.column = int32_t(k % size_t(columns_));
            item.position = cells_[k];
            Hand(item, true);
            return true;
        }
        if (!Advance()) {
            if (!finished_) progress_.push_back(100);
            finished_ = true;
            Hand(item, false);
            return false;
        }
    }
}

bool IndexWalk::Advance() {
    cells_.clear();
    cell_ = 0;
    if (inEntry_) {
        // The entry's images are all handed out: count it, then go below it.
        inEntry_ = false;
        ++counter_;
        Progress();
        // The child list goes on top of its parent list, whose at already points past this entry.
        // The children are walked first, then the parent list goes on at its next slot.
        if (entrySlot_.FirstChild != 0) EnterChild(entryIndex_, entrySlot_.FirstChild);
    }
    if (!started_) {
        started_ = true;
        if (total_ == 0) return false;
        // Set up on the first call only.
        passed_.assign(total_, false);
        stack_.push_back({0, 0});
    }
    while (!stack_.empty()) {
        List& list = stack_.back();
        const uint32_t s = list.at;
        bool ended = false;
        if (s >= total_) {
            Say(Message(Msg::ListRunsOff, list.start, total_));
            ended = true;
        } else if (passed_[s]) {
            Say(Message(Msg::ListRunsIntoWalked, list.start, s));
            ended = true;
        } else {
            passed_[s] = true;
            const Slot slot = SlotAt(s);
            // A slot whose InfoPos is 0 ends its list.
            if (slot.InfoPos == 0) {
                ++counter_;  // the terminator has its number too
                ended = true;
            } else {
                list.at = s + 1;
                inEntry_ = true;
                entryIndex_ = s;
                entrySlot_ = slot;
                ++entries_;
                // The sequence is counter_ before this entry is counted, so terminators take up
                // numbers too.
                ReadEntry(slot, counter_);
                return true;
            }
        }
        if (ended) {
            stack_.pop_back();
            if (!stack_.empty()) Progress();  // back in the parent list
        }
    }
    return false;
}

// On any failure cells_ stays empty, so Next moves on, but the entry is still counted when Advance
// next runs.
void IndexWalk::ReadEntry(const Slot& slot, int32_t sequence) {
    const uint32_t infoPos = slot.InfoPos, tablePos = slot.TablePos;
    EntryInfo info;
    uint8_t n = 0;
    if (hdr_.ReadAt(infoPos, &n, 1) != 1 ||
        hdr_.ReadAt(uint64_t(infoPos) + 1, info.bytes.data(), n) != n) {
        Say(Message(Msg::EntryPastEnd, infoPos));
        return;
    }
    uint8_t size[8] = {};
    if (hdr_.ReadAt(tablePos, size, 8) != 8) {
        Say(Message(Msg::TablePastEnd, tablePos));
        return;
    }
    const int32_t columns = kd::LoadS32(size), rows = kd::LoadS32(size + 4);
    // A side that is not positive gives no cells.
    const uint64_t count = columns > 0 && rows > 0 ? uint64_t(columns) * uint64_t(rows) : 0;
    // The 8-byte read succeeded, so the subtraction cannot wrap. Each side is below 2^31, so count
    // * 4 cannot overflow.
    if (count * 4 > hdr_.Size() - tablePos - 8) {
        Say(Message(Msg::TableCellsPastEnd, tablePos, columns, rows));
        return;
    }
    try {
        cells_.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        Say(Message(Msg::CellsNoMemory));
        return;
    }
    // Read as bytes and converted, so the table is little-endian on every host.
    uint8_t* raw = reinterpret_cast<uint8_t*>(cells_.data());
    // The bytes are converted in place: cell k is loaded from raw + 4k before that same place is
    // overwritten.
    hdr_.ReadAt(uint64_t(tablePos) + 8, raw, size_t(count) * 4);
    for (size_t k = 0; k < count; ++k) cells_[k] = kd::LoadU32(raw + k * 4);

    EntryPalette palette{};
    PaletteLookup lookup;
    if (palettes_) {
        WFile file(packages_);
        lookup = LoadEntryPalette(info, file, palette);
        if (lookup.failure) Say(*lookup.failure);
    }
    // Also when one side is huge and the other 0: there is nothing to visit.
    if (count == 0) return;
    sequence_ = sequence;
    columns_ = columns;
    // Shared, so items keep their palette after the walk has moved to the next entry.
    palette_ = std::make_shared<const EntryPalette>(palette);
    paletteFound_ = lookup.found;
}

// The buffers are cleared, then swapped, so the item takes the waiting messages and progress, and
// the walk starts again with empty ones.
void IndexWalk::Hand(WalkItem& item, bool withImage) {
    item.before.clear();
    item.progress.clear();
    std::swap(item.before, pending_);
    std::swap(item.progress, progress_);
    if (withImage) {
        item.palette = palette_;
        item.paletteFound = paletteFound_;
    } else {
        item.palette.reset();
        item.paletteFound = false;
    }
}

}  // namespace dravik
