// Whether the vector code paths can run: built into this program and, for AVX2, supported by
// this processor.
#pragma once

namespace was_cpu {

inline bool Sse2() {
#if defined(__SSE2__)
    return true;
#else
    return false;
#endif
}

inline bool Avx2() {
#if defined(KD_AVX2_ROWS)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

}  // namespace was_cpu
