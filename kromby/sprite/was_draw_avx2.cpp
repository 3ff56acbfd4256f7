// Compiled for processors with AVX2; called only where the processor has it. Like
// was_rows_avx2.cpp, it calls no inline function of another header, whose copy compiled here the
// linker could pick for the whole program.
#include "kromby/sprite/was_draw.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include <cstring>

namespace was_draw {

void WriteRow32Avx2(uint8_t* dst, const WasPixel* src, size_t count, const uint32_t* colours) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opaqueTop = _mm256_set1_epi32(int(0xFF000000u));
    const int* const table = reinterpret_cast<const int*>(colours);
    auto eight = [&](const __m128i packed) __attribute__((always_inline)) {
        // One 32-bit lane a pixel: alpha in the low byte, index in the next.
        const __m256i px = _mm256_cvtepu16_epi32(packed);
        const __m256i alpha = _mm256_and_si256(px, _mm256_set1_epi32(0xFF));
        const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
        const __m256i opaque = _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(kOpaqueAlpha));
        // Clear lanes load nothing and stay zero; the alpha byte is alpha << 3 (the shift out of
        // 32 bits is the mod 256), 255 where opaque.
        const __m256i rgb =
            _mm256_mask_i32gather_epi32(zero, table, _mm256_srli_epi32(px, 8),
                                        _mm256_xor_si256(clear, _mm256_cmpeq_epi32(zero, zero)), 4);
        return _mm256_or_si256(rgb, _mm256_or_si256(_mm256_slli_epi32(alpha, 27),
                                                    _mm256_and_si256(opaque, opaqueTop)));
    };
    size_t c = 0;
    for (; c + 8 <= count; c += 8, dst += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst),
                            eight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + c))));
    if (c == count) return;
    // The last pixels through a block of their own, so that nothing is read or written past
    // the row.
    alignas(32) uint8_t in[16] = {}, out[32];
    std::memcpy(in, src + c, (count - c) * sizeof(WasPixel));
    _mm256_store_si256(reinterpret_cast<__m256i*>(out),
                       eight(_mm_load_si128(reinterpret_cast<const __m128i*>(in))));
    std::memcpy(dst, out, (count - c) * 4);
}

}  // namespace was_draw
#endif
