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
#include "fused_power_of_ten.h"
#include "half_turn_sine.h"

namespace kelvra::math {
namespace {

using Lanes4 = double __attribute__((vector_size(32)));

// The lanes' sine without a table (half_turn_sine.h), from fused steps.
struct Fused4 {
    [[gnu::always_inline]] static Lanes4 fma(Lanes4 a, Lanes4 b, Lanes4 c) { return (Lanes4)_mm256_fmadd_pd(a, b, c); }
};

template <>
[[gnu::always_inline]] inline KernelSine<Lanes4> kernel_sine<Lanes4>(Lanes4 x) {
    return half_turn_sine<Fused4>(x);
}

// 10^x without gathers (fused_power_of_ten.h): each of its sixteen table
// entries picked from four registers of four, by the entry's low two bits,
// then its next two.
struct PowerOps4 {
    [[gnu::always_inline]] static Lanes4 fma(Lanes4 a, Lanes4 b, Lanes4 c) { return Fused4::fma(a, b, c); }
    [[gnu::always_inline]] static Lanes4 sixteenth(Lanes4 shifted, const double* table) {
        const __m256i entry = _mm256_castpd_si256(shifted);
        // Each double as two floats: indices 2i and 2i + 1 of the register.
        const __m256i twice = _mm256_slli_epi64(_mm256_and_si256(entry, _mm256_set1_epi64x(3)), 1);
        const __m256i pairs =
            _mm256_or_si256(twice, _mm256_slli_epi64(_mm256_add_epi64(twice, _mm256_set1_epi64x(1)), 32));
        const auto quarter = [&](int at) {
            return _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_loadu_ps(reinterpret_cast<const float*>(table + at)),
                                                             pairs));
        };
        const auto bit = [&](int64_t b) {
            const __m256i m = _mm256_set1_epi64x(b);
            return _mm256_castsi256_pd(_mm256_cmpeq_epi64(_mm256_and_si256(entry, m), m));
        };
        const __m256d four = bit(4);
        return (Lanes4)_mm256_blendv_pd(_mm256_blendv_pd(quarter(0), quarter(4), four),
                                        _mm256_blendv_pd(quarter(8), quarter(12), four), bit(8));
    }
};

template <>
[[gnu::always_inline]] inline Lanes4 powers_of_ten_in_lanes<Lanes4>(Lanes4 x, Lanes4& served) {
    return fused_powers_of_ten<PowerOps4>(x, served);
}

}  // namespace
}  // namespace kelvra::math

namespace kelvra::math::four_lanes {
namespace {

struct Level {
    using Lanes = Lanes4;
    static constexpr bool powers_in_lanes = true;

    [[gnu::always_inline]] static bool all_served(Lanes served) { return _mm256_movemask_pd(served) == 15; }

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
