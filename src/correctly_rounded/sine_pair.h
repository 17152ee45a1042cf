#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "argument_reduction.h"
#include "sine.h"

// Two sines at once, one in each lane of an SSE2 register: the signal loops
// ask for them in pairs (a product's two factors, a sample and the next).
// Each lane takes the quick evaluation's own operations, which round lane
// by lane as they do on one double; a lane that evaluation cannot round, or
// whose argument lies outside the quick reductions, is done again by sine().
// Either way each result is the correctly rounded sine: the pair gives
// exactly what two calls of sine() give, in 0.65 to 0.8 of their time.
namespace kelvra::math {

struct SinePair {
    double first, second;
};

namespace sine_pair_detail {

using Lanes = double __attribute__((vector_size(16)));

template <int pieces>
[[gnu::always_inline]] inline Sum<Lanes> quick_sines(Lanes size, const double* piece, uint32_t (&steps)[2]) {
    Lanes shifted;
    const Sum<Lanes> r = remainder_after_steps<pieces>(size, piece, shifted);
    const __m128i words = _mm_castpd_si128(shifted);
    steps[0] = static_cast<uint32_t>(_mm_cvtsi128_si32(words));
    steps[1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(words, words)));
    const tables::SineStep& a = tables::sine_steps[steps[0] & 511];
    const tables::SineStep& b = tables::sine_steps[steps[1] & 511];
    const sine_detail::StepTerms<Lanes> terms{{a.sine.hi, b.sine.hi},
                                              {a.sine.lo, b.sine.lo},
                                              {a.cosine.hi, b.cosine.hi},
                                              {a.cosine_head, b.cosine_head},
                                              {a.cosine_rest, b.cosine_rest}};
    return sine_detail::quick_sine_of(terms, r);
}

}  // namespace sine_pair_detail

inline SinePair sine_pair(double first, double second) {
    using sine_pair_detail::Lanes;
    const Lanes x = _mm_set_pd(second, first);
    const Lanes sign = _mm_and_pd(_mm_set1_pd(-0.0), x);
    // sin is odd: the work is done on |x|, which rounds the same either way.
    const Lanes size = _mm_andnot_pd(_mm_set1_pd(-0.0), x);
    const bool near = _mm_movemask_pd(_mm_cmplt_pd(size, _mm_set1_pd(near_reduction_limit))) == 3;
    uint32_t steps[2];
    const Sum<Lanes> v = near ? sine_pair_detail::quick_sines<3>(size, tables::near_step_pieces, steps)
                              : sine_pair_detail::quick_sines<4>(size, tables::far_step_pieces, steps);
    // The lanes the quick way serves: in its range (a tiny argument is its
    // own sine, which sine() returns), rounding alike, and not at a step
    // whose sine is 0, where sine() weighs the reduction's error in full.
    const __m128d in_range = _mm_and_pd(_mm_cmpge_pd(size, _mm_set1_pd(sine_detail::tiny_argument)),
                                        _mm_cmplt_pd(size, _mm_set1_pd(far_reduction_limit)));
    int served = _mm_movemask_pd(_mm_and_pd(in_range, (__m128d)rounds_alike_within_2_63(v)));
    if (sine_detail::at_a_zero_of_the_sine(steps[0])) served &= ~1;
    if (sine_detail::at_a_zero_of_the_sine(steps[1])) served &= ~2;
    const Lanes result = _mm_xor_pd(v.hi, sign);
    SinePair pair{result[0], result[1]};
    if (__builtin_expect(served != 3, 0)) {
        if (!(served & 1)) pair.first = sine(first);
        if (!(served & 2)) pair.second = sine(second);
    }
    return pair;
}

// store(i, sin(argument(i))) for every i below count, the sines taken in
// pairs: a sample and the next.
template <class Argument, class Store>
inline void store_sines(int32_t count, Argument argument, Store store) {
    if (count <= 0) return;
    int32_t i = 0;
    for (; i < count - 1; i += 2) {
        const SinePair sines = sine_pair(argument(i), argument(i + 1));
        store(i, sines.first);
        store(i + 1, sines.second);
    }
    if (i < count) store(i, sine(argument(i)));
}

}  // namespace kelvra::math
