#include "dravik/core/record.h"

#include <bit>
#include <cstring>
#include <new>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DRAVIK_GATHER 1
#endif

#include "kd/le.h"

namespace dravik {
namespace {

constexpr int32_t kBodyHeader = 16;
constexpr int32_t kPaletteBytes = 512;

// One pixel as it lies in the TGA: B, G, R, A. Built bytewise, so it is host-order free.
uint32_t Bgra(uint16_t rgb565, uint8_t alpha) {
    const uint8_t px[4] = {uint8_t((rgb565 & 0x1F) * 8), uint8_t(((rgb565 >> 5) & 0x3F) * 4),
                           uint8_t((rgb565 >> 11) * 8), alpha};
    uint32_t v;
    std::memcpy(&v, px, 4);
    return v;
}

// The 256 colours of a palette as opaque pixels. Every image converts its palette, so on
// little-endian processors it is done with plain arithmetic the compiler vectorises.
void OpaqueColours(const uint16_t* rgb565, uint32_t* colours) {
    for (int i = 0; i < 256; ++i) {
        const uint32_t v = rgb565[i];
        if constexpr (std::endian::native == std::endian::little)
            colours[i] = (v & 0x1F) << 3 | (v >> 5 & 0x3F) << 10 | (v >> 11) << 19 | 0xFF000000u;
        else
            colours[i] = Bgra(uint16_t(v), 255);
    }
}

uint32_t WithAlpha(uint32_t bgra, uint8_t alpha) {
    uint8_t px[4];
    std::memcpy(px, &bgra, 4);
    px[3] = alpha;
    std::memcpy(&bgra, px, 4);
    return bgra;
}

// 5-bit alpha to 8 bits: a x 255 / 32, truncated, so 31 stays below opaque (247).
uint8_t Alpha8(uint8_t a5) {
    return uint8_t((a5 & 0x1F) * 255 / 32);
}

#ifdef DRAVIK_GATHER
// Eight literal pixels a step, fetched from the colour table with one gather.
[[gnu::target("avx2")]] void LiteralsAvx2(uint8_t* at, const uint8_t* index, int n,
                                          const uint32_t* colours) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i k =
            _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(index + i)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + i * 4),
                            _mm256_i32gather_epi32(reinterpret_cast<const int*>(colours), k, 4));
    }
    for (; i < n; ++i) std::memcpy(at + i * 4, &colours[index[i]], 4);
}
const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

void FillRun(uint8_t* at, uint32_t v, int n) {
    const uint32_t pair[2] = {v, v};  // two pixels a store
    int i = 0;
    for (; i + 2 <= n; i += 2, at += 8) std::memcpy(at, pair, 8);
    if (i < n) std::memcpy(at, &v, 4);
}

// Carries out the row codes into `out` (W x H pixels, cleared). Returns the first row whose
// codes would run past the image's end, or -1 when every row fits.
int32_t DecodeRows(std::span<const uint8_t> body, const uint32_t* rows, const uint32_t* colours,
                   int32_t W, int32_t H, uint8_t* out) {
    const uint8_t* const rec = body.data();
    const uint8_t* const recEnd = rec + body.size();
    const int64_t total = int64_t(W) * H;
    for (int32_t r = 0; r < H; ++r) {
        const uint8_t* p = rec + rows[r];
        const uint8_t* const rowEnd = rec + rows[r + 1];
        if (p >= rowEnd) continue;
        // Every byte is fetched as ReadByte does: past the record it reads 0 and stays put.
        auto next = [&]() -> uint8_t { return p < recEnd ? *p++ : 0; };
        uint8_t* const row = out + int64_t(r) * W * 4;
        int64_t x = 0;
        // A run may cross the right edge into the next row's place, but never the image's end.
        const int64_t room = total - int64_t(r) * W;
        // `count` pixels of one colour; false when they would run past the image's end.
        auto fill = [&](uint32_t v, int count) {
            if (x + count > room) return false;
            FillRun(row + x * 4, v, count);
            x += count;
            return true;
        };
        for (;;) {
            const uint8_t code = next();
            if (code == 0) break;
            const int n = code & 0x3F;
            switch (code >> 6) {
                case 0:
                    if (code & 0x20) {  // one pixel, alpha in the code
                        if (!fill(WithAlpha(colours[next()], Alpha8(code)), 1)) return r;
                    } else {  // a run with its own alpha byte
                        const uint8_t alpha = next();
                        if (!fill(WithAlpha(colours[next()], Alpha8(alpha)), code & 0x1F)) return r;
                    }
                    break;
                case 1: {  // n opaque pixels, an index each
                    if (x + n > room) return r;
                    uint8_t* at = row + x * 4;
                    if (recEnd - p >= n) {  // the common case: every index inside the record
#ifdef DRAVIK_GATHER
                        if (kHasAvx2 && n >= 8)
                            LiteralsAvx2(at, p, n, colours);
                        else
#endif
                            for (int i = 0; i < n; ++i, at += 4) std::memcpy(at, &colours[p[i]], 4);
                        p += n;
                    } else {
                        for (int i = 0; i < n; ++i, at += 4) std::memcpy(at, &colours[next()], 4);
                    }
                    x += n;
                    break;
                }
                case 2:  // n opaque pixels of one index (0x80 only consumes the index)
                    if (!fill(colours[next()], n)) return r;
                    break;
                default:  // transparent skip: the pixels stay as cleared
                    x += n;
                    break;
            }
            if (x >= W || p >= rowEnd) break;
        }
    }
    return -1;
}

}  // namespace

GrowBuffer::GrowBuffer(size_t initial) {
    block_.reset(new (std::nothrow) uint8_t[initial]);
    size_ = block_ ? initial : 0;
}

bool GrowBuffer::Grow(size_t need) {
    if (need <= size_ && block_) return true;
    block_.reset();
    size_ = 0;
    block_.reset(new (std::nothrow) uint8_t[need]);
    if (!block_) return false;
    size_ = need;
    return true;
}

bool RecordHasOwnPalette(std::span<const uint8_t> body) {
    if (body.size() < size_t(kBodyHeader) + 4) return true;
    const int64_t tableAtHeader = kBodyHeader + int64_t(kd::LoadS32(body.data() + 12)) * 4;
    return kd::LoadU32(body.data() + kBodyHeader) != tableAtHeader;
}

std::optional<Failure> DecodeRecord(std::span<const uint8_t> body, const EntryPalette& palette,
                                    DecodeScratch& scratch, int64_t maxPixels,
                                    ImageHeader& header) {
    return DecodeRecord(body, palette, scratch.RowTable, scratch.PixelBuffer, maxPixels, header);
}

std::optional<Failure> DecodeRecord(std::span<const uint8_t> body, const EntryPalette& palette,
                                    GrowBuffer& rowTable, GrowBuffer& pixels, int64_t maxPixels,
                                    ImageHeader& header) {
    const int32_t L = int32_t(body.size());  // at most 65,535
    const uint8_t* rec = body.data();
    if (L < kBodyHeader) return Failure(Msg::RecordShort, L);
    header = {kd::LoadS32(rec), kd::LoadS32(rec + 4), kd::LoadS32(rec + 8), kd::LoadS32(rec + 12)};
    const int32_t W = header.Width, H = header.Height;
    if (W < 0 || H < 0) return Failure(Msg::RecordNegativeSize, W, H);
    // The TGA header keeps 16 bits of each side; a wider image would be a corrupt file.
    if (W > 0xFFFF || H > 0xFFFF || int64_t(W) * H > maxPixels)
        return Failure(Msg::RecordTooLarge, W, H);
    const int64_t total = int64_t(W) * H;

    uint32_t colours[256];
    if (H > 0) {
        // The palette rule: a first row offset that points right behind a table at 16 means
        // the image has no palette of its own.
        const bool bare = !RecordHasOwnPalette(body);
        const int64_t tableAt = bare ? kBodyHeader : kBodyHeader + kPaletteBytes;
        if (tableAt + int64_t(H) * 4 > L)
            return Failure(bare ? Msg::RowTablePastRecord : Msg::RowTableAndPalettePastRecord, L);
        if (!rowTable.Grow(size_t(H) * 4 + 4)) return Failure(Msg::RowsNoMemory, H);
        uint32_t* rows = reinterpret_cast<uint32_t*>(rowTable.Data());
        for (int32_t r = 0; r < H; ++r) {
            rows[r] = kd::LoadU32(rec + tableAt + r * 4);
            if (rows[r] > uint32_t(L)) return Failure(Msg::RowStartsPastRecord, r, L);
        }
        rows[H] = uint32_t(L);
        if (bare) {
            OpaqueColours(palette.data(), colours);
        } else {
            uint16_t own[256];
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(own, rec + kBodyHeader, sizeof own);
            else
                for (int i = 0; i < 256; ++i) own[i] = kd::LoadU16(rec + kBodyHeader + i * 2);
            OpaqueColours(own, colours);
        }
    }

    if (!pixels.Grow(size_t(total) * 4)) return Failure(Msg::PixelsNoMemory, W, H);
    uint8_t* out = pixels.Data();
    std::memset(out, 0, size_t(total) * 4);

    const int32_t badRow =
        DecodeRows(body, reinterpret_cast<const uint32_t*>(rowTable.Data()), colours, W, H, out);
    if (badRow >= 0) return Failure(Msg::RowPastImageEnd, badRow);
    return std::nullopt;
}

}  // namespace dravik
