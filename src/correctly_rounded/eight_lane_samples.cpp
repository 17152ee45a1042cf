// Eight lanes of AVX-512 (F, VL, DQ).
#include <emmintrin.h>
#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>

// Every system header the kernel's headers take comes first, compiled as
// everywhere else; everything defined below, the kernel's own headers
// included, is compiled for this level only, at internal linkage.
#pragma GCC target("avx512f,avx512vl,avx512dq")

#include "lane_samples.h"
#include "level_kernels.h"

namespace kelvra::math::eight_lanes {
namespace {

struct Level {
    using Lanes = double __attribute__((vector_size(64)));

    static unsigned decided(Lanes low, Lanes high, Lanes served, int16_t* out) {
        // The masked form: the plain one leaves GCC 12 warning of its undefined source.
        const __m256i truncated = _mm512_maskz_cvttpd_epi32(0xFF, low), other = _mm512_maskz_cvttpd_epi32(0xFF, high);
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
