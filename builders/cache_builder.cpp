/*
 * Builds the two files of a v3d cache in memory as test fixtures. Images are row-encoded by
 * EncodeCacheRow and laid out by CacheImage::Body. BuildCache walks a tree of entries and, for
 * each entry, appends its cell records to the data buffer, then its info record and cell table to
 * the header buffer, before placing its children. SetIndex must run last, because it stores the
 * header's size at that moment as the index position. WriteCache then puts both files under
 * v3d_cache.
 */
#include "builders/cache_builder.h"

#include <functional>

#include "kd/file_io.h"
#include "kd/le.h"

namespace fixture {

// Each code's top two bits choose its meaning: 0xC0 skips transparent pixels, 0x80 is an opaque
// run, 0x40 is opaque literals, 0x20 is one translucent pixel, and 0x00 is a translucent run, or
// the end of the row when the byte is 0. For example, the row (clear, clear, opaque 7, opaque 7,
// clear) gives C2 82 07 00. A row ending in a visible pixel gets no 00 byte.
Bytes EncodeCacheRow(std::span<const CachePixel> row) {
    Bytes out;
    const size_t w = row.size();
    size_t c = 0;
    // Counts the pixels from `from` that satisfy `same`, stopping at the row's end or at `max`.
    auto runOf = [&](size_t from, size_t max, auto same) {
        size_t n = 0;
        while (from + n < w && n < max && same(row[from + n])) ++n;
        return n;
    };
    while (c < w) {
        const CachePixel p = row[c];
        if (p.Alpha == 0) {
            const size_t n = runOf(c, w, [](CachePixel q) { return q.Alpha == 0; });
            // A transparent tail is written as the single end byte rather than as skips.
            if (c + n == w) {
                out.push_back(0x00);
                return out;
            }
            // The count must fit in six bits, so longer gaps take several skip codes.
            const size_t k = std::min<size_t>(n, 63);
            out.push_back(uint8_t(0xC0 | k));
            c += k;
        } else if (p.Alpha >= 32) {
            auto same = [&](CachePixel q) { return q.Alpha >= 32 && q.Index == p.Index; };
            const size_t n = runOf(c, 63, same);
            if (n >= 2) {
                out.push_back(uint8_t(0x80 | n));
                out.push_back(p.Index);
                c += n;
            } else {
                // The literal stops before any opaque pixel that starts a repeat, leaving that
                // repeat to the run code.
                size_t n2 = 0;  // opaque pixels up to the next repeat
                while (c + n2 < w && n2 < 63 && row[c + n2].Alpha >= 32 &&
                       !(c + n2 + 1 < w && row[c + n2 + 1].Alpha >= 32 &&
                         row[c + n2 + 1].Index == row[c + n2].Index))
                    ++n2;
                // Guarantees progress, so that at least one pixel is always consumed.
                if (n2 == 0) n2 = 1;
                out.push_back(uint8_t(0x40 | n2));
                for (size_t i = 0; i < n2; ++i) out.push_back(row[c + i].Index);
                c += n2;
            }
        } else {
            auto same = [&](CachePixel q) { return q.Alpha == p.Alpha && q.Index == p.Index; };
            // The count shares a byte with the 0x20 flag, so at most 31 pixels fit. Because n is
            // at least 2, the byte is never the 00 end code.
            const size_t n = runOf(c, 31, same);
            if (n >= 2) {
                out.push_back(uint8_t(n));
                out.push_back(p.Alpha);
                out.push_back(p.Index);
                c += n;
            } else {
                out.push_back(uint8_t(0x20 | p.Alpha));
                out.push_back(p.Index);
                c += 1;
            }
        }
    }
    return out;
}

CacheImage CacheImage::Encode(int32_t width, int32_t height, std::span<const CachePixel> pixels,
                              std::optional<Palette565> palette) {
    CacheImage img;
    img.Width = width;
    img.Height = height;
    img.Palette = palette;
    for (int32_t r = 0; r < height; ++r)
        img.Rows.push_back(
            EncodeCacheRow(pixels.subspan(size_t(r) * size_t(width), size_t(width))));
    return img;
}

// The layout is KeyX, KeyY, Width and Height, then the optional palette, then one offset per row
// counted from the body's start, then the rows. For example, with no palette and rows of 3 and 5
// bytes, the offsets are 24 and 27.
Bytes CacheImage::Body() const {
    Bytes out;
    PutU32(out, uint32_t(KeyX));
    PutU32(out, uint32_t(KeyY));
    PutU32(out, uint32_t(Width));
    PutU32(out, uint32_t(Height));
    if (Palette)
        for (uint16_t v : *Palette) PutU16(out, v);
    uint32_t at = uint32_t(out.size() + 4 * Rows.size());
    for (const Bytes& row : Rows) {
        PutU32(out, at);
        at += uint32_t(row.size());
    }
    for (const Bytes& row : Rows) out.insert(out.end(), row.begin(), row.end());
    return out;
}

// Both magics are followed by a zero word, so the first record sits at data offset 8. This lets 0
// mark an empty cell.
CacheWriter::CacheWriter() {
    Hdr = {'v', '3', 'd', 'h'};
    PutU32(Hdr, 0);
    PutU32(Hdr, 0);  // IndexPos, set by SetIndex
    Dat = {'v', '3', 'd', 'd'};
    PutU32(Dat, 0);
}

// A one-byte length precedes the record. The return value is the record's offset in the header.
uint32_t CacheWriter::AddInfo(const Bytes& record) {
    const uint32_t at = uint32_t(Hdr.size());
    Hdr.push_back(uint8_t(record.size()));
    Hdr.insert(Hdr.end(), record.begin(), record.end());
    return at;
}

uint32_t CacheWriter::AddTable(int32_t columns, int32_t rows, const std::vector<uint32_t>& cells) {
    const uint32_t at = uint32_t(Hdr.size());
    PutU32(Hdr, uint32_t(columns));
    PutU32(Hdr, uint32_t(rows));
    for (uint32_t c : cells) PutU32(Hdr, c);
    return at;
}

// A 16-bit length precedes the body. The return value is the record's offset in the data file.
uint32_t CacheWriter::AddRecord(const Bytes& body) {
    const uint32_t at = uint32_t(Dat.size());
    PutU16(Dat, uint16_t(body.size()));
    Dat.insert(Dat.end(), body.begin(), body.end());
    return at;
}

void CacheWriter::SetIndex(const std::vector<RawSlot>& slots, std::optional<uint32_t> indexSize) {
    // This patches the placeholder at offset 8 with the index position. The index size defaults to
    // 12 bytes per slot unless a different value is given.
    kd::StoreU32(Hdr.data() + 8, uint32_t(Hdr.size()));
    PutU32(Hdr, 0);
    PutU32(Hdr, indexSize.value_or(uint32_t(slots.size() * 12)));
    for (const RawSlot& s : slots) {
        PutU32(Hdr, s.InfoPos);
        PutU32(Hdr, s.TablePos);
        PutU32(Hdr, s.FirstChild);
    }
}

CacheFiles BuildCache(const std::vector<CacheEntry>& root) {
    CacheWriter w;
    std::vector<RawSlot> slots;
    // Lists are laid out in walk order: a list's slots, then each entry's child list.
    std::function<uint32_t(const std::vector<CacheEntry>&)> place =
        [&](const std::vector<CacheEntry>& list) {
            const uint32_t first = uint32_t(slots.size());
            // Each list reserves one extra default slot after its entries.
            slots.resize(slots.size() + list.size() + 1);
            for (size_t k = 0; k < list.size(); ++k) {
                const CacheEntry& e = list[k];
                std::vector<uint32_t> cells;
                // Records are added before the info and table, so a table can hold their data
                // offsets.
                for (const auto& img : e.Cells) cells.push_back(img ? w.AddRecord(img->Body()) : 0);
                RawSlot s;
                s.InfoPos = w.AddInfo(e.Info);
                s.TablePos = w.AddTable(e.Columns, e.Rows, cells);
                // The slot is stored by index, not by reference, because the recursive place call
                // resizes slots.
                slots[first + k] = s;
                if (!e.Children.empty()) {
                    // FirstChild is a slot index. The child list starts after every slot of this
                    // list.
                    const uint32_t child = place(e.Children);
                    slots[first + k].FirstChild = child;
                }
            }
            return first;
        };
    place(root);
    w.SetIndex(slots);
    return {w.Hdr, w.Dat};
}

void WriteCache(const std::filesystem::path& gameDir, const CacheFiles& files) {
    std::filesystem::create_directories(gameDir / "v3d_cache");
    kd::WriteWholeFile(gameDir / "v3d_cache" / "v3d.hdr", files.Hdr);
    kd::WriteWholeFile(gameDir / "v3d_cache" / "v3d.dat", files.Dat);
}

// Five words. The zero second word means no equipment block follows.
Bytes WeaponInfo(int32_t weaponId) {
    Bytes r;
    PutU32(r, 0);
    PutU32(r, 0);  // no equipment block
    PutU32(r, uint32_t(weaponId));
    PutU32(r, 0);
    PutU32(r, 0);
    return r;
}

Bytes EquipInfo(int16_t equipId, int16_t equipSub) {
    Bytes r;
    PutU32(r, 0);
    // Five 4-byte fields end at 20, where the block of sub, 0 and id as 16-bit values begins.
    PutU32(r, 20);  // the block follows the five fields
    PutU32(r, 0);
    PutU32(r, 0);
    PutU32(r, 0);
    PutU16(r, uint16_t(equipSub));
    PutU16(r, 0);
    PutU16(r, uint16_t(equipId));
    return r;
}

}  // namespace fixture
