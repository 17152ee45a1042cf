// The baseline level: two lanes of SSE2, which every x86-64 CPU and every
// CPU the 32-bit DLL takes has.
#include <emmintrin.h>

#include "lane_samples.h"
#include "level_kernels.h"

namespace kelvra::math {
namespace {

using Lanes2 = double __attribute__((vector_size(16)));

// The two lanes' table entries, and one comparison for both lanes.
template <>
struct LaneOps<Lanes2> {
    [[gnu::always_inline]] static StepPair<Lanes2> step_terms(Lanes2 shifted) {
        const __m128i words = _mm_castpd_si128(shifted);
        const tables::SineStep& a = tables::sine_steps[_mm_cvtsi128_si32(words) & 511];
        const tables::SineStep& b = tables::sine_steps[_mm_cvtsi128_si32(_mm_unpackhi_epi64(words, words)) & 511];
        return {(Lanes2)_mm_set_pd(b.sine.hi, a.sine.hi), (Lanes2)_mm_set_pd(b.cosine.hi, a.cosine.hi)};
    }

    [[gnu::always_inline]] static bool all_below(Lanes2 x, double limit) { return _mm_movemask_pd(_mm_cmplt_pd(x, _mm_set1_pd(limit))) == 3; }
};

}  // namespace
}  // namespace kelvra::math

namespace kelvra::math::two_lanes {
namespace {

struct Level {
    using Lanes = Lanes2;
    // Measured: 10^x one at a time runs faster than in two lanes.
    static constexpr bool powers_in_lanes = false;

    [[gnu::always_inline]] static bool all_served(Lanes served) { return _mm_movemask_pd(served) == 3; }

    [[gnu::always_inline]] static unsigned decided(Lanes low, Lanes high, Lanes served, int16_t* out) {
        const __m128i truncated = _mm_cvttpd_epi32(low), other = _mm_cvttpd_epi32(high);
        // Out of range and not-a-number truncate to INT32_MIN: never decided.
        const __m128i alike = _mm_andnot_si128(_mm_cmpeq_epi32(truncated, _mm_set1_epi32(INT32_MIN)),
                                               _mm_cmpeq_epi32(truncated, other));
        out[0] = static_cast<int16_t>(_mm_extract_epi16(truncated, 0));
        out[1] = static_cast<int16_t>(_mm_extract_epi16(truncated, 2));
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(alike)) & _mm_movemask_pd(served) & 3);
    }
};

}  // namespace

#include "level_entries.inc"

}  // namespace kelvra::math::two_lanes
