// The index side of the cache: v3d.hdr opened and checked, and the depth-first walk over its
// entries, which yields one item per image to export in the order the files are numbered.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "dravik/core/messages.h"
#include "dravik/core/palette.h"

namespace dravik {

class WPackages;

constexpr uint32_t kHdrMagic = 0x68643376;  // "v3dh"
constexpr uint32_t kDatMagic = 0x64643376;  // "v3dd"
constexpr size_t kSlotSize = 12;

// One cache file, read by position. Only a regular file opens: a FIFO or a device named
// v3d.hdr must neither block the run nor feed it without end.
class CacheFile {
  public:
    CacheFile() = default;
    ~CacheFile();
    CacheFile(const CacheFile&) = delete;
    CacheFile& operator=(const CacheFile&) = delete;

    bool Open(const std::filesystem::path& path);
    void Close();
    uint64_t Size() const { return size_; }
    // Bytes actually read: fewer than `size` past the end of the file.
    size_t ReadAt(uint64_t position, void* destination, size_t size);
    // The bytes at `position` (fewer than `size` past the end of the file; `size` at most
    // 256 KiB), valid until the next call. Image records come in file order, so a walk along the
    // file is read far ahead, many records a system call; a jump reads little more than a record.
    std::span<const uint8_t> View(uint64_t position, size_t size);

  private:
    // ReadAt without the stream's buffer: one system call for a whole window.
    size_t ReadUnbuffered(uint64_t position, void* destination, size_t size);

    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::unique_ptr<uint8_t[]> window_;
    uint64_t windowAt_ = 0;
    size_t windowLength_ = 0;
};

// One image to export, with what the walk has to say before it.
struct WalkItem {
    int32_t sequence = 0;  // the entry's walk number: the first number of the file name
    int32_t row = 0, column = 0;
    uint32_t position = 0;  // of the image record in v3d.dat
    // The entry's palette, shared by all its items; all zero when none was found.
    std::shared_ptr<const EntryPalette> palette;
    bool paletteFound = false;
    // Log lines and progress positions (0-100) that come before this item, in walk order.
    std::vector<Message> before;
    std::vector<int> progress;
};

// The walk over one index. Open, then CheckMagic and ReadIndex, then Next until it says the
// walk is over. Every failure is a message; none ends the program.
class IndexWalk {
  public:
    // Palettes are looked up in `packages` as each entry is reached.
    explicit IndexWalk(const WPackages& packages);
    // A walk that only counts: no palette is looked up, every item's palette is all zero.
    static int64_t CountImages(const std::filesystem::path& hdrPath);
    ~IndexWalk();
    IndexWalk(const IndexWalk&) = delete;
    IndexWalk& operator=(const IndexWalk&) = delete;

    std::optional<Failure> Open(const std::filesystem::path& hdrPath);
    std::optional<Failure> CheckMagic();
    // Reads the slot array. Afterwards SlotTotal() is known.
    std::optional<Failure> ReadIndex();
    uint32_t SlotTotal() const { return total_; }

    // The next image, true; or false at the end of the walk, when `item` holds no image but
    // may still carry the lines and progress that close the walk (always ending at 100).
    bool Next(WalkItem& item);

    // Entries reached so far (entries with empty image tables included).
    int32_t EntriesReached() const { return entries_; }

  private:
    struct List {
        uint32_t start, at;
    };
    struct Slot {
        uint32_t InfoPos, TablePos, FirstChild;
    };
    Slot SlotAt(uint32_t s) const;
    void Say(Message m) { pending_.push_back(std::move(m)); }
    void Progress();
    void EnterChild(uint32_t parent, uint32_t start);
    // Reads the entry's record, table and palette; its cells wait in `cells_`.
    void ReadEntry(const Slot& slot, int32_t sequence);
    // Moves the walk on to the next entry with a cell left; false at the end of the index.
    bool Advance();
    void Hand(WalkItem& item, bool withImage);

    const WPackages& packages_;
    bool palettes_ = true;
    CacheFile hdr_;
    uint8_t head_[12] = {};
    std::unique_ptr<uint8_t[]> slots_;
    uint32_t total_ = 0;
    bool started_ = false, finished_ = false;
    bool inEntry_ = false;  // an entry's items are being handed out
    uint32_t entryIndex_ = 0;
    Slot entrySlot_{};

    int32_t counter_ = 0;  // every slot passed, terminators included
    int32_t entries_ = 0;
    std::vector<bool> passed_;
    std::vector<List> stack_;

    // The current entry: its cells and the next one to look at.
    int32_t sequence_ = 0, columns_ = 0;
    size_t cell_ = 0;
    std::vector<uint32_t> cells_;
    std::shared_ptr<const EntryPalette> palette_;
    bool paletteFound_ = false;

    std::vector<Message> pending_;
    std::vector<int> progress_;
};

// Whether v3d.dat's header carries its magic; a failure otherwise.
std::optional<Failure> CheckDatMagic(CacheFile& dat);

}  // namespace dravik
