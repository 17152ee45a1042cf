// Four lanes of AVX2, for CPUs with AVX2 and FMA (FMA itself is not used:
// the lanes repeat the scalar roundings, which is what carries the bound).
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

namespace kelvra::math {
namespace {

using Lanes4 = double __attribute__((vector_size(32)));

// Two gathers from the table, and one comparison for all lanes.
template <>
struct LaneOps<Lanes4> {
    [[gnu::always_inline]] static StepPair<Lanes4> step_terms(Lanes4 shifted) {
        const __m256i steps = _mm256_and_si256(_mm256_castpd_si256(shifted), _mm256_set1_epi64x(511));
        const __m256i at = _mm256_add_epi64(_mm256_slli_epi64(steps, 2), _mm256_slli_epi64(steps, 1));  // 6 steps
        const double* table = &tables::sine_steps[0].sine.hi;
        return {(Lanes4)_mm256_i64gather_pd(table + sine_hi_at, at, 8),
                (Lanes4)_mm256_i64gather_pd(table + cosine_hi_at, at, 8)};
    }

    [[gnu::always_inline]] static bool all_below(Lanes4 x, double limit) {
        return _mm256_movemask_pd(_mm256_cmp_pd(x, _mm256_set1_pd(limit), _CMP_LT_OQ)) == 15;
    }
};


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
