// Four lanes of AVX2, for CPUs with AVX2 and FMA (through its intrinsics
// only: the sine kernel's bound counts each fused step).
#include <emmintrin.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// Every system header the kernel's headers take comes first, compiled as
// everywhere else; everything defined below, the kernel's own headers
// included, is compiled for this level only, at internal linkage.
#ifdef __clang__  // clang takes target pragmas in its own form
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC target("avx2,fma")
#endif

#include "lane_samples.h"
#include "level_kernels.h"
#include "quadrant_sine.h"

namespace kelvra::math {
namespace {

using Lanes4 = double __attribute__((vector_size(32)));

// The lanes' sine without a table (quadrant_sine.h), from fused steps.
struct Fused4 {
    [[gnu::always_inline]] static Lanes4 fma(Lanes4 a, Lanes4 b, Lanes4 c) { return (Lanes4)_mm256_fmadd_pd(a, b, c); }
};

template <>
[[gnu::always_inline]] inline KernelSine<Lanes4> kernel_sine<Lanes4>(Lanes4 x) {
    return quadrant_sine<Fused4>(x);
}

}  // namespace
}  // namespace kelvra::math

namespace kelvra::math::four_lanes {
namespace {

struct Level {
    using Lanes = Lanes4;
    // Measured: 10^x one at a time runs as fast as in four lanes, or faster.
    static constexpr bool powers_in_lanes = false;

    [[gnu::always_inline]] static unsigned decided(Lanes low, Lanes high, Lanes served, int16_t* out) {
        const __m128i truncated = _mm256_cvttpd_epi32(low), other = _mm256_cvttpd_epi32(high);
        // Out of range and not-a-number truncate to INT32_MIN: never decided.
        const __m128i alike = _mm_andnot_si128(_mm_cmpeq_epi32(truncated, _mm_set1_epi32(INT32_MIN)),
                                               _mm_cmpeq_epi32(truncated, other));
        // The low 16 bits of each 32-bit lane, side by side.
        const __m128i low_halves = _mm_shuffle_epi8(truncated, _mm_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1,
                                                                             -1, -1, -1, -1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), low_halves);
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(alike)) & _mm256_movemask_pd(served));
    }
};

}  // namespace

#include "level_entries.inc"

}  // namespace kelvra::math::four_lanes

#ifdef __clang__
#pragma clang attribute pop
#endif
