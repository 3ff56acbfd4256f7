#include "kromby/sprite/was_draw.h"

#if defined(__SSE2__)
#include <emmintrin.h>

#include <cstring>

namespace was_draw {
namespace {

// The colour of four pixels (each 32-bit lane: alpha in the low byte, index in the next) from
// their looked-up colours: the alpha byte of a lane is its alpha << 3 (shifted out of 32 bits,
// that is the mod 256), 255 where opaque, and a clear pixel is all zero.
inline __m128i WithAlpha(__m128i rgb, __m128i alpha) {
    const __m128i clear = _mm_cmpeq_epi32(alpha, _mm_setzero_si128());
    const __m128i opaque = _mm_cmpeq_epi32(alpha, _mm_set1_epi32(kOpaqueAlpha));
    const __m128i top = _mm_or_si128(_mm_slli_epi32(alpha, 27),
                                     _mm_and_si128(opaque, _mm_set1_epi32(int(0xFF000000u))));
    return _mm_andnot_si128(clear, _mm_or_si128(rgb, top));
}

// The colours of the four pixels packed in `px`, one table load each.
inline __m128i Lookup(uint64_t px, const uint32_t* colours) {
    return _mm_setr_epi32(int(colours[px >> 8 & 0xFF]), int(colours[px >> 24 & 0xFF]),
                          int(colours[px >> 40 & 0xFF]), int(colours[px >> 56]));
}

}  // namespace

void WriteRow32Sse2(uint8_t* dst, const WasPixel* src, size_t count, const uint32_t* colours) {
    const __m128i zero = _mm_setzero_si128();
    size_t c = 0;
    for (; c + 8 <= count; c += 8, dst += 32) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c));
        const __m128i alpha = _mm_and_si128(px, _mm_set1_epi16(0xFF));
        // Sprites have wide transparent margins: a clear block costs no table load.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(alpha, zero)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), zero);
            continue;
        }
        uint64_t low, high;  // little-endian, as every processor with SSE2 is
        std::memcpy(&low, src + c, 8);
        std::memcpy(&high, src + c + 4, 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                         WithAlpha(Lookup(low, colours), _mm_unpacklo_epi16(alpha, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16),
                         WithAlpha(Lookup(high, colours), _mm_unpackhi_epi16(alpha, zero)));
    }
    for (; c < count; ++c, dst += 4) {
        const __m128i alpha = _mm_cvtsi32_si128(src[c].Alpha);
        const __m128i rgb = _mm_cvtsi32_si128(int(colours[src[c].Index]));
        const uint32_t v = uint32_t(_mm_cvtsi128_si32(WithAlpha(rgb, alpha)));
        std::memcpy(dst, &v, 4);
    }
}

}  // namespace was_draw
#endif
