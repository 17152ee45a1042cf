#pragma once
#include <cstdint>
#include <cstring>

#include "argument_reduction.h"
#include "sine.h"
#include "sine_samples.h"

// The sine kernel and the guard that decides a 16-bit sample from it, for
// one double or a vector of lanes (Number), included by one translation
// unit per level (two_lane_samples.cpp, four_lane_samples.cpp,
// eight_lane_samples.cpp) and by the scalar path (sample_levels.cpp), each
// at internal linkage.
//
// Bound. Every lane performs, bit for bit, the operations of the scalar
// quick sine (sine.h: remainder_after_steps, quick_sine_of, no fused
// operations, -ffp-contract=off), so each lane's v = hi + lo is the scalar
// quick value and carries its bound: for |x| < far_reduction_limit,
//     |v - sin|x|| < |hi| 2^-63 + 2^-73
// (the series within 2^-64 of the result, 2^-63 at a step whose sine is 0;
// the reduction within k 2^-104 near, k 2^-114 far, below 2^-73 for every
// step count k under the limits). Outside that range, not a number or
// infinite, a lane is not served.
//
// Guard. With B = |hi| 2^-62 + 2^-72, twice the bound, low = hi + (lo - B)
// and high = hi + (lo + B) bracket the correctly rounded sine s: lo - B
// rounds by at most 2^-53 |lo - B| < B/2, so low rounds a number below
// sin x - bound, and rounding is monotonic (likewise high). A sample is the
// truncation of A s rounded, which is monotonic in s (either sign of A):
// when A low and A high rounded truncate to the same whole number w, within
// 32 bits, the sample is w's low 16 bits. For the product, s1 s2 rounded
// lies between the least and greatest of the four corner products rounded
// (a product is bilinear, rounding monotonic), and the same test applies to
// those times A. A lane the guard cannot decide (a sample whose exact value
// is a whole number, or within the bound of one; a value past 32 bits) goes
// to scalar_sine_sample. The bracket needs round-to-nearest without flushed
// subnormals: the level is only taken in that state (sample_levels.cpp).
namespace kelvra::math {
namespace {

template <class Number>
struct Bracket {
    Number low, high, served;  // served: all ones where the lane is in range
};

inline double magnitude_of(double x) { return magnitude(x); }
inline double sign_of(double x) { return sign_bit(x); }
inline double with_sign(double v, double sign) { return flip_sign(v, sign); }

// For lanes: the same through their bits.
template <class Lanes>
inline Lanes magnitude_of(Lanes x) {
    using Words = decltype(x < x);
    return (Lanes)((Words)x & INT64_MAX);
}
template <class Lanes>
inline Lanes sign_of(Lanes x) {
    using Words = decltype(x < x);
    return (Lanes)((Words)x & INT64_MIN);
}
template <class Lanes>
inline Lanes with_sign(Lanes v, Lanes sign) {
    using Words = decltype(v < v);
    return (Lanes)((Words)v ^ (Words)sign);
}

// What a level gives for its lanes: the step terms of each lane from the
// table, and whether every lane lies below a limit. By default lane by
// lane; each level's unit specializes it with its own instructions.
template <class Lanes>
struct LaneOps {
    using Words = decltype(Lanes{} < Lanes{});
    static constexpr unsigned width = sizeof(Lanes) / sizeof(double);

    [[gnu::always_inline]] static sine_detail::StepTerms<Lanes> step_terms(Lanes shifted) {
        const Words steps = (Words)shifted & 511;
        sine_detail::StepTerms<Lanes> t;
        for (unsigned k = 0; k < width; ++k) {
            const tables::SineStep& s = tables::sine_steps[steps[k]];
            t.sine_hi[k] = s.sine.hi;
            t.sine_lo[k] = s.sine.lo;
            t.cosine_hi[k] = s.cosine.hi;
            t.cosine_head[k] = s.cosine_head;
            t.cosine_rest[k] = s.cosine_rest;
        }
        return t;
    }

    static bool all_below(Lanes x, double limit) {
        bool all = true;
        for (unsigned k = 0; k < width; ++k) all &= x[k] < limit;
        return all;
    }
};

inline sine_detail::StepTerms<double> step_terms(double shifted) {
    const tables::SineStep& s = tables::sine_steps[low_word(shifted) & 511];
    return {s.sine.hi, s.sine.lo, s.cosine.hi, s.cosine_head, s.cosine_rest};
}
template <class Lanes>
[[gnu::always_inline]] inline sine_detail::StepTerms<Lanes> step_terms(Lanes shifted) {
    return LaneOps<Lanes>::step_terms(shifted);
}

inline bool all_below(double x, double limit) { return x < limit; }
template <class Lanes>
[[gnu::always_inline]] inline bool all_below(Lanes x, double limit) {
    return LaneOps<Lanes>::all_below(x, limit);
}

// The table's entries as doubles: sine hi, lo, cosine hi, lo, head, rest.
static_assert(sizeof(tables::SineStep) == 6 * sizeof(double), "six doubles to a step");
constexpr int sine_hi_at = 0, sine_lo_at = 1, cosine_hi_at = 2, cosine_head_at = 4, cosine_rest_at = 5;

// Lanes of all ones where mask holds, of zeros elsewhere; both() where
// both do.
inline double lanes_where(bool mask, double) { return mask ? double_of(~uint64_t{0}) : 0.0; }
template <class Words, class Lanes>
inline Lanes lanes_where(Words mask, Lanes) {
    return (Lanes)mask;
}
inline double both(double a, double b) { return double_of(bits_of(a) & bits_of(b)); }
template <class Lanes>
inline Lanes both(Lanes a, Lanes b) {
    using Words = decltype(a < a);
    return (Lanes)((Words)a & (Words)b);
}

// The quick sine of every lane, as sine() takes it for one argument below
// the far limit, and whether the lane is in range.
template <class Number>
[[gnu::always_inline]] inline Sum<Number> kernel_sine(Number x, Number& served) {
    const Number size = magnitude_of(x);
    Number shifted;
    const Sum<Number> r = all_below(size, near_reduction_limit)
                              ? remainder_after_steps<3>(size, tables::near_step_pieces, shifted)
                              : remainder_after_steps<4>(size, tables::far_step_pieces, shifted);
    const Sum<Number> v = sine_detail::quick_sine_of(step_terms(shifted), r);
    served = lanes_where(size < far_reduction_limit, size);
    const Number sign = sign_of(x);
    return {with_sign(v.hi, sign), with_sign(v.lo, sign)};
}

template <class Number>
[[gnu::always_inline]] inline Bracket<Number> sine_bracket(Number x) {
    Bracket<Number> b;
    const Sum<Number> v = kernel_sine(x, b.served);
    const Number bound = magnitude_of(v.hi) * 0x1p-62 + 0x1p-72;
    b.low = v.hi + (v.lo - bound);
    b.high = v.hi + (v.lo + bound);
    return b;
}

inline double least(double a, double b) { return a < b ? a : b; }
inline double greatest(double a, double b) { return a < b ? b : a; }
template <class Lanes>
inline Lanes least(Lanes a, Lanes b) { return a < b ? a : b; }
template <class Lanes>
inline Lanes greatest(Lanes a, Lanes b) { return a < b ? b : a; }

// The bracket of sin(first) sin(second) rounded.
template <class Number>
[[gnu::always_inline]] inline Bracket<Number> product_bracket(Number first, Number second) {
    const Bracket<Number> a = sine_bracket(first), b = sine_bracket(second);
    const Number c0 = a.low * b.low, c1 = a.low * b.high, c2 = a.high * b.low, c3 = a.high * b.high;
    return {least(least(c0, c1), least(c2, c3)), greatest(greatest(c0, c1), greatest(c2, c3)),
            both(a.served, b.served)};
}

// The samples of a level's lanes: Level gives Lanes, width and
//   unsigned decided(Lanes low, Lanes high, Lanes served, int16_t* out):
// stores the low 16 bits of every lane's truncated low, and returns a bit
// per lane where low and high truncate alike within 32 bits and it is served.
template <class Level>
inline void sine_samples_in_lanes(const double* x, int32_t n, double amplitude, int16_t* out) {
    using Lanes = typename Level::Lanes;
    constexpr int width = sizeof(Lanes) / sizeof(double);
    constexpr unsigned all = (1u << width) - 1;
    const auto block = [amplitude](const double* args, int16_t* samples) {
        Lanes xv;
        std::memcpy(&xv, args, sizeof xv);
        const Bracket<Lanes> b = sine_bracket(xv);
        const unsigned decided = Level::decided(b.low * amplitude, b.high * amplitude, b.served, samples);
        if (__builtin_expect(decided != all, 0))
            for (int k = 0; k < width; ++k)
                if (!(decided >> k & 1)) samples[k] = scalar_sine_sample(args[k], amplitude);
    };
    int32_t i = 0;
    for (; i + width <= n; i += width) block(x + i, out + i);
    if (i < n) {
        double args[width] = {};
        int16_t samples[width];
        std::memcpy(args, x + i, (n - i) * sizeof(double));
        block(args, samples);
        std::memcpy(out + i, samples, (n - i) * sizeof(int16_t));
    }
}

template <class Level>
inline void product_samples_in_lanes(const double* first, const double* second, int32_t n, double amplitude,
                                     int16_t* out) {
    using Lanes = typename Level::Lanes;
    constexpr int width = sizeof(Lanes) / sizeof(double);
    constexpr unsigned all = (1u << width) - 1;
    const auto block = [amplitude](const double* a, const double* b, int16_t* samples) {
        Lanes av, bv;
        std::memcpy(&av, a, sizeof av);
        std::memcpy(&bv, b, sizeof bv);
        const Bracket<Lanes> p = product_bracket(av, bv);
        const unsigned decided = Level::decided(p.low * amplitude, p.high * amplitude, p.served, samples);
        if (__builtin_expect(decided != all, 0))
            for (int k = 0; k < width; ++k)
                if (!(decided >> k & 1)) samples[k] = scalar_product_sample(a[k], b[k], amplitude);
    };
    int32_t i = 0;
    for (; i + width <= n; i += width) block(first + i, second + i, out + i);
    if (i < n) {
        double a[width] = {}, b[width] = {};
        int16_t samples[width];
        std::memcpy(a, first + i, (n - i) * sizeof(double));
        std::memcpy(b, second + i, (n - i) * sizeof(double));
        block(a, b, samples);
        std::memcpy(out + i, samples, (n - i) * sizeof(int16_t));
    }
}

template <class Level>
inline void quick_sines_in_lanes(const double* x, int32_t n, double* hi, double* lo, bool* served) {
    using Lanes = typename Level::Lanes;
    constexpr int width = sizeof(Lanes) / sizeof(double);
    for (int32_t i = 0; i < n; i += width) {
        double args[width] = {};
        const int m = n - i < width ? n - i : width;
        std::memcpy(args, x + i, m * sizeof(double));
        Lanes xv, in_range;
        std::memcpy(&xv, args, sizeof xv);
        const Sum<Lanes> v = kernel_sine(xv, in_range);
        for (int k = 0; k < m; ++k) {
            hi[i + k] = v.hi[k];
            lo[i + k] = v.lo[k];
            served[i + k] = bits_of(in_range[k]) != 0;
        }
    }
}

}  // namespace
}  // namespace kelvra::math
