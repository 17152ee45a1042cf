// Eight lanes of AVX-512 (F, VL, DQ).
#include <emmintrin.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// Every system header the kernel's headers take comes first, compiled as
// everywhere else; everything defined below, the kernel's own headers
// included, is compiled for this level only, at internal linkage.
#ifdef __clang__  // clang takes target pragmas in its own form
#pragma clang attribute push(__attribute__((target("avx512f,avx512vl,avx512dq"))), apply_to = function)
#else
#pragma GCC target("avx512f,avx512vl,avx512dq")
// GCC 12's AVX-512 intrinsics start from an undefined register, which it
// then warns of in every caller.
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include "lane_samples.h"
#include "level_kernels.h"
#include "fused_power_of_ten.h"
#include "half_turn_sine.h"

namespace kelvra::math {
namespace {

using Lanes8 = double __attribute__((vector_size(64)));

// The lanes' sine without a table (half_turn_sine.h), from fused steps.
struct Fused8 {
    [[gnu::always_inline]] static Lanes8 fma(Lanes8 a, Lanes8 b, Lanes8 c) { return (Lanes8)_mm512_fmadd_pd(a, b, c); }
};

template <>
[[gnu::always_inline]] inline KernelSine<Lanes8> kernel_sine<Lanes8>(Lanes8 x) {
    return half_turn_sine<Fused8>(x);
}

// 10^x without gathers (fused_power_of_ten.h): its sixteen table entries
// from two registers.
struct PowerOps8 {
    [[gnu::always_inline]] static Lanes8 fma(Lanes8 a, Lanes8 b, Lanes8 c) { return Fused8::fma(a, b, c); }
    [[gnu::always_inline]] static Lanes8 sixteenth(Lanes8 shifted, const double* table) {
        return (Lanes8)_mm512_permutex2var_pd(_mm512_loadu_pd(table), _mm512_castpd_si512(shifted),
                                              _mm512_loadu_pd(table + 8));
    }
};

template <>
[[gnu::always_inline]] inline Lanes8 powers_of_ten_in_lanes<Lanes8>(Lanes8 x, Lanes8& served) {
    return fused_powers_of_ten<PowerOps8>(x, served);
}

}  // namespace
}  // namespace kelvra::math

namespace kelvra::math::eight_lanes {
namespace {

struct Level {
    using Lanes = Lanes8;
    static constexpr bool powers_in_lanes = true;

    [[gnu::always_inline]] static bool all_served(Lanes served) {
        return _mm512_movepi64_mask(_mm512_castpd_si512(served)) == 0xff;
    }

    [[gnu::always_inline]] static unsigned decided(Lanes low, Lanes high, Lanes served, int16_t* out) {
        const __m256i truncated = _mm512_cvttpd_epi32(low), other = _mm512_cvttpd_epi32(high);
        // Out of range and not-a-number truncate to INT32_MIN: never decided.
        const __mmask8 alike = _mm256_cmpeq_epi32_mask(truncated, other) &
                               _mm256_cmpneq_epi32_mask(truncated, _mm256_set1_epi32(INT32_MIN));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_cvtepi32_epi16(truncated));
        const __m512i served_words = _mm512_castpd_si512(served);
        return static_cast<unsigned>(alike & _mm512_test_epi64_mask(served_words, served_words));
    }
};

}  // namespace

#include "level_entries.inc"

}  // namespace kelvra::math::eight_lanes

#ifdef __clang__
#pragma clang attribute pop
#endif
