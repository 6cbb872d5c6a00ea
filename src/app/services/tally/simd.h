#pragma once

// SSE2 is part of every x86-64 processor: g++ and clang say so with __SSE2__, MSVC only names the
// architecture (and Windows is where Tally runs).
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#define CORVANE_SSE2 1
#include <emmintrin.h>
#if defined(_MSC_VER)
#include <intrin.h>
#endif

namespace tallyreply {

inline __m128i load16(const char *at)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
}

// The index of the lowest bit set; the mask is not 0.
inline int lowestBit(unsigned mask)
{
#if defined(_MSC_VER)
    unsigned long index = 0;
    _BitScanForward(&index, mask);
    return static_cast<int>(index);
#else
    return __builtin_ctz(mask);
#endif
}

} // namespace tallyreply
#endif
