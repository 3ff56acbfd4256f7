/*
 * Reads, writes and applies dye schemes. A scheme file is a magic word, a record count, then that
 * many 44-byte records. ParseScheme checks the file's size against the count before it allocates
 * anything, then checks each record's range. SerializeScheme writes the same layout. ApplyScheme
 * hands every segment to the sprite in list order.
 */
#include "kromby/scheme/scheme_file.h"

#include "kd/file_io.h"
#include "kd/le.h"

namespace {

constexpr uint32_t kSchemeMagic = 0x6E6C7377;  // "wsln"
constexpr size_t kRecordBytes = 44;            // First, Last, nine weights

}  // namespace

DyeSegmentList DefaultScheme() {
    return {DyeSegment{0, 255, kIdentityMatrix}};
}

DyeSegmentList ParseScheme(std::span<const uint8_t> bytes) {
    // The file must hold at least 8 bytes, so the count field read next is always in bounds.
    if (bytes.size() < 8 || kd::LoadU32(bytes.data()) != kSchemeMagic)
        throw KrombyError(kmsg::Msg::NotAScheme);
    const int32_t count = kd::LoadS32(bytes.data() + 4);
    // The product is computed in 64 bits, so a huge count cannot wrap. A 100-byte file has 92
    // bytes for records: 2 records (88 bytes) fit, 3 (132 bytes) are refused. Trailing bytes are
    // allowed.
    if (count < 0 || uint64_t(count) * kRecordBytes > bytes.size() - 8)
        throw KrombyError(kmsg::Msg::NotAScheme);

    DyeSegmentList scheme(static_cast<size_t>(count));
    const uint8_t* p = bytes.data() + 8;
    for (DyeSegment& s : scheme) {
        s.First = kd::LoadS32(p);
        s.Last = kd::LoadS32(p + 4);
        for (int k = 0; k < 9; ++k) s.Matrix[size_t(k)] = kd::LoadU32(p + 8 + 4 * k);
        // One record out of range refuses the whole scheme, with PaletteRange rather than
        // NotAScheme.
        if (s.First < 0 || s.Last > 255) throw KrombyError(kmsg::Msg::PaletteRange);
        p += kRecordBytes;
    }
    return scheme;
}

DyeSegmentList ReadSchemeFile(const std::string& path) {
    // A scheme of every possible segment is far below this; anything larger is not a scheme.
    std::vector<uint8_t> bytes;
    kd::ReadWholeFile(kd::PathFromUtf8(path), bytes, {.maxBytes = 1 << 20});
    return ParseScheme(bytes);
}

std::vector<uint8_t> SerializeScheme(const DyeSegmentList& scheme) {
    // The buffer is sized up front, so one segment gives 8 + 44 = 52 bytes.
    std::vector<uint8_t> out(8 + kRecordBytes * scheme.size());
    kd::StoreU32(out.data(), kSchemeMagic);
    kd::StoreU32(out.data() + 4, uint32_t(scheme.size()));
    uint8_t* p = out.data() + 8;
    for (const DyeSegment& s : scheme) {
        kd::StoreU32(p, uint32_t(s.First));
        kd::StoreU32(p + 4, uint32_t(s.Last));
        for (int k = 0; k < 9; ++k) kd::StoreU32(p + 8 + 4 * k, s.Matrix[size_t(k)]);
        p += kRecordBytes;
    }
    return out;
}

void WriteSchemeFile(const std::string& path, const DyeSegmentList& scheme) {
    const std::vector<uint8_t> bytes = SerializeScheme(scheme);
    kd::ReplaceFile(kd::PathFromUtf8(path), [&](kd::CheckedFile& file) { file.Write(bytes); });
}

void ApplyScheme(TWasFile& sprite, const DyeSegmentList& scheme) {
    for (const DyeSegment& s : scheme) sprite.DyeRange(s.First, s.Last, s.Matrix);
}
