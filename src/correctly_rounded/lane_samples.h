#pragma once
#include <cstdint>
#include <cstring>

#include "argument_reduction.h"
#include "power_of_ten.h"
#include "signal_chains.h"
#include "sine.h"
#include "sine_samples.h"

// The sine kernel and the guard that decides a 16-bit sample from it, for
// one double or a vector of lanes (Number), included by one translation
// unit per level (two_lane_samples.cpp, four_lane_samples.cpp,
// eight_lane_samples.cpp) and by the scalar path (sample_levels.cpp), each
// at internal linkage. The levels with fused multiply-add replace this
// kernel by one without a table (half_turn_sine.h), within the same bound.
//
// Kernel. x = j pi/256 + r, j the whole steps and |r| <= pi/512 or a hair
// more, r = r.hi + r.lo from the quick reductions (argument_reduction.h:
// within 2^-73 of x - j pi/256 for |x| < far_reduction_limit), and
//     v = S + (S c + C (r.hi + (r.lo + r.hi s))),
// S, C = sin, cos(j pi/256) from the table (each within 2^-53 of its value,
// exact where it is 0 or +-1), c = r^2 (-1/2 + r^2 (1/24 - r^2/720)) for
// cos r - 1 and s = r^2 (-1/6 + r^2/120) for sin r / r - 1 (the next terms
// are below 2^-73 and 2^-70 |r|), in plain double arithmetic.
// Bound. |v - sin|x|| < |v| 2^-48 + 2^-72. The sum's terms are below
// 2^-7 but S, the roundings of the eight steps after the table add at most
// 5 2^-53 (|S| + |r|) + 2^-53 |v|; where j is no multiple of 256, |S| >=
// sin(pi/256) > 2 |r| gives |S| + |r| < 3 |sin x|, so all stays within 2^-49
// |v|; where it is, S = 0, C = +-1 and v is within 2^-50 of C sin r. With the
// reduction's 2^-73 that is the bound, a factor 2 and more to spare.
// Peaks. Where j is 128 or 384 (S = +-1, C = 0) and |r.hi| < 2^-27, the
// series gives c > -2^-55 and v = S exactly, and the correctly rounded sine
// is S too: |sin x| = cos r > 1 - 2^-54.9, above the midpoint 1 - 2^-54.
// The kernel states bound 0 there, and the peaks' samples A and -A are
// decided in the lanes. Outside |x| < far_reduction_limit, not a number or
// infinite, a lane is not served.
// Guard. With B twice the bound, low = v - B and high = v + B bracket the
// correctly rounded sine s: v - B rounds by at most 2^-53 |v - B| < B/2,
// so low is below sin x - bound, and rounding is monotonic (likewise high). A sample is the
// truncation of A s rounded, which is monotonic in s (either sign of A):
// when A low and A high rounded truncate to the same whole number w, within
// 32 bits, the sample is w's low 16 bits. For the product, |s1 - v1| <= 2 b1
// and |s2 - v2| <= 2 b2 (b the stated bounds: each correctly rounded sine
// lies within 2^-53 |s| < b of the sine), so s1 s2 lies within
// E = 2 |v1| b2 + 2 |v2| b1 + 4 b1 b2 of v1 v2, and E <= 4 e for
// e = |v1| b2 + (|v2| + b2) b1 before its three roundings (a term passes at
// most three, each down by 2^-53 at most). With p = v1 v2 rounded and
// low, high = p -+ 8 e rounded, low <= s1 s2 <= high: where neither sine is
// a peak, E >= 2^-47 |v1 v2| + 2^-142 dwarfs the roundings of p, low and
// high (2^-53 of |p| and of |p| + 8 e each, and 2^-1075 where p underflows);
// where one is (b1 = 0, v1 = s1 = +-1), p = +-v2 exactly, e = b2, and 8 b2
// spares 6 b2 for the roundings; where both are, p = s1 s2 and e = 0. Then
// s1 s2 rounded lies between low and high too (they are doubles), and the
// same test applies to those times A. A lane the guard cannot decide (a sample whose exact value
// is a whole number, or within the bound of one; a value past 32 bits) goes
// to scalar_sine_sample. The bracket needs round-to-nearest without flushed
// subnormals: the level is only taken in that state (sample_levels.cpp).
namespace kelvra::math {
namespace {

// What a lane takes from the table for its step.
template <class Number>
struct StepPair {
    Number sine, cosine;
};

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
// tables (sine, power of ten), and whether every lane lies below a limit. By default lane by
// lane; each level's unit specializes it with its own instructions.
template <class Lanes>
struct LaneOps {
    using Words = decltype(Lanes{} < Lanes{});
    static constexpr unsigned width = sizeof(Lanes) / sizeof(double);

    [[gnu::always_inline]] static StepPair<Lanes> step_terms(Lanes shifted) {
        const Words steps = (Words)shifted & 511;
        StepPair<Lanes> t;
        for (unsigned k = 0; k < width; ++k) {
            t.sine[k] = tables::sine_steps[steps[k]].sine.hi;
            t.cosine[k] = tables::sine_steps[steps[k]].cosine.hi;
        }
        return t;
    }

    static bool all_below(Lanes x, double limit) {
        bool all = true;
        for (unsigned k = 0; k < width; ++k) all &= x[k] < limit;
        return all;
    }
};

// The power of ten's terms of each lane's step, lane by lane; a level may
// specialize it.
template <class Lanes>
struct PowerLaneOps {
    using Words = decltype(Lanes{} < Lanes{});

    [[gnu::always_inline]] static power_detail::PowerTerms<Lanes> power_terms(Lanes shifted) {
        const Words entries = (Words)shifted & 511;
        power_detail::PowerTerms<Lanes> t;
        for (unsigned k = 0; k < sizeof(Lanes) / sizeof(double); ++k) {
            const tables::PowerStep& p = tables::powers_of_two[entries[k]];
            t.head[k] = p.power.head;
            t.rest[k] = p.power.rest;
            t.tail[k] = p.power.tail;
            t.ln_ten_head[k] = p.ln_ten_head;
            t.ln_ten_rest[k] = p.ln_ten_rest;
        }
        return t;
    }
};

inline StepPair<double> step_terms(double shifted) {
    const tables::SineStep& s = tables::sine_steps[low_word(shifted) & 511];
    return {s.sine.hi, s.cosine.hi};
}
template <class Lanes>
[[gnu::always_inline]] inline StepPair<Lanes> step_terms(Lanes shifted) {
    return LaneOps<Lanes>::step_terms(shifted);
}

inline bool all_below(double x, double limit) { return x < limit; }
template <class Lanes>
[[gnu::always_inline]] inline bool all_below(Lanes x, double limit) {
    return LaneOps<Lanes>::all_below(x, limit);
}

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

// The power table's entries: head, rest, tail, ln 10 head, ln 10 rest.
static_assert(sizeof(tables::PowerStep) == 5 * sizeof(double), "five doubles to a step");
static_assert(integer_shifter == 0x1.8p52, "the bits 0x4338000000000000");

// The table's entries as doubles: sine hi, lo, cosine hi, lo, head, rest.
static_assert(sizeof(tables::SineStep) == 6 * sizeof(double), "six doubles to a step");
constexpr int sine_hi_at = 0, cosine_hi_at = 2;

// All ones where a lane's step is a peak (j = 128 or 384) and |r| < 2^-27.
inline double peak_lanes(double shifted, double r) {
    return lanes_where((low_word(shifted) & 255) == 128 && magnitude(r) < 0x1p-27, r);
}
template <class Lanes>
inline Lanes peak_lanes(Lanes shifted, Lanes r) {
    using Words = decltype(r < r);
    return (Lanes)((((Words)shifted & 255) == 128) & (magnitude_of(r) < 0x1p-27));
}

// b where mask is all ones, else a.
inline double unless(double mask, double a, double b) { return bits_of(mask) != 0 ? b : a; }
template <class Lanes>
inline Lanes unless(Lanes mask, Lanes a, Lanes b) {
    using Words = decltype(a < a);
    return (Words)mask != 0 ? b : a;
}

// The kernel's value v of sin x in every lane, and its bound (0 where v is
// the correctly rounded sine), and whether the lane is in range.
template <class Number>
struct KernelSine {
    Number value, bound, served;
};

template <class Number>
[[gnu::always_inline]] inline KernelSine<Number> kernel_sine(Number x) {
    constexpr double c2 = -0.5, c4 = 1.0 / 24, c6 = 1.0 / 720, s3 = -1.0 / 6, s5 = 1.0 / 120;
    const Number size = magnitude_of(x);
    Number shifted;
    const Sum<Number> r = all_below(size, near_reduction_limit)
                              ? remainder_after_steps<3>(size, tables::near_step_pieces, shifted)
                              : remainder_after_steps<4>(size, tables::far_step_pieces, shifted);
    const StepPair<Number> step = step_terms(shifted);
    const Number r2 = r.hi * r.hi;
    const Number c = r2 * (c2 + r2 * (c4 - r2 * c6));
    const Number s = r2 * (s3 + r2 * s5);
    const Number v = step.sine + (step.sine * c + step.cosine * (r.hi + (r.lo + r.hi * s)));
    const Number bound = magnitude_of(v) * 0x1p-48 + 0x1p-72;
    return {with_sign(v, sign_of(x)), unless(peak_lanes(shifted, r.hi), bound, Number{}),
            lanes_where(size < far_reduction_limit, size)};
}

template <class Number>
[[gnu::always_inline]] inline Bracket<Number> sine_bracket(Number x) {
    const KernelSine<Number> k = kernel_sine(x);
    const Number twice = k.bound + k.bound;
    return {k.value - twice, k.value + twice, k.served};
}

// The bracket of sin(first) sin(second) rounded.
template <class Number>
[[gnu::always_inline]] inline Bracket<Number> product_bracket(Number first, Number second) {
    const KernelSine<Number> a = kernel_sine(first), b = kernel_sine(second);
    const Number p = a.value * b.value;
    const Number e = magnitude_of(a.value) * b.bound + (magnitude_of(b.value) + b.bound) * a.bound;
    const Number widening = e * 8.0;
    return {p - widening, p + widening, both(a.served, b.served)};
}

// The samples of a level's lanes: Level gives Lanes, powers_in_lanes (false
// where the scalar 10^x is the faster),
//   unsigned decided(Lanes low, Lanes high, Lanes served, int16_t* out):
// stores the low 16 bits of every lane's truncated low, and returns a bit
// per lane where low and high truncate alike within 32 bits and it is served,
// and bool all_served(Lanes served): whether every lane is all ones.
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
        if (__builtin_expect(decided != all, 0)) {
            count_handed_to_scalar(__builtin_popcount(~decided & all));
            for (int k = 0; k < width; ++k)
                if (!(decided >> k & 1)) samples[k] = scalar_sine_sample(args[k], amplitude);
        }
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
        if (__builtin_expect(decided != all, 0)) {
            count_handed_to_scalar(__builtin_popcount(~decided & all));
            for (int k = 0; k < width; ++k)
                if (!(decided >> k & 1)) samples[k] = scalar_product_sample(a[k], b[k], amplitude);
        }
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

// 10^x in every lane: the scalar quick evaluation lane by lane (its terms
// from PowerLaneOps), served where |x| <= 307 and its own rounding test
// shows the rounded value, which is then the correctly rounded power; any
// other lane is taken by power_of_ten().
template <class Lanes>
[[gnu::always_inline]] inline Lanes powers_of_ten_in_lanes(Lanes x, Lanes& served) {
    using Words = decltype(x < x);
    Lanes shifted;
    const Sum<Lanes> v =
        power_detail::quick_power_of(x, shifted, [](Lanes s) __attribute__((always_inline)) {
            return PowerLaneOps<Lanes>::power_terms(s);
        });
    // shifted and integer_shifter share their exponent: the difference of
    // their bits is the whole number of steps, 512 to a power of two, whose
    // exponent field is (steps - entry) / 512 times 2^52.
    // Lanes not served count 0 steps, so that no sum leaves 64 bits.
    served = (Lanes)((magnitude_of(x) <= 307.0) & (v.hi == v.hi + v.lo * (1.0 + 0x1p-8)));
    const Words steps = ((Words)shifted - static_cast<int64_t>(0x4338000000000000)) & (Words)served;
    const Words twos_field = (steps - (steps & 511)) * (int64_t{1} << 43);
    return v.hi * (Lanes)(twos_field + (int64_t{1023} << 52));
}

// 10^x of every lane at a level, correctly rounded: in the lanes, and by
// power_of_ten() in a lane they do not serve, or lane by lane where the
// level's scalar 10^x is the faster.
template <class Level>
[[gnu::always_inline]] inline typename Level::Lanes powers_of_ten_of(typename Level::Lanes x) {
    using Lanes = typename Level::Lanes;
    using Words = decltype(x < x);
    constexpr int width = sizeof(Lanes) / sizeof(double);
    Lanes p;
    if constexpr (!Level::powers_in_lanes) {
        for (int k = 0; k < width; ++k) p[k] = power_of_ten(x[k]);
    } else {
        Lanes served;
        p = powers_of_ten_in_lanes(x, served);
        if (__builtin_expect(!Level::all_served(served), 0))
            for (int k = 0; k < width; ++k)
                if (((Words)served)[k] == 0) p[k] = power_of_ten(x[k]);
    }
    return p;
}

template <class Level>
inline void powers_of_ten_in_lanes(const double* x, int32_t n, double* out) {
    using Lanes = typename Level::Lanes;
    constexpr int width = sizeof(Lanes) / sizeof(double);
    if constexpr (!Level::powers_in_lanes) {
        for (int32_t i = 0; i < n; ++i) out[i] = power_of_ten(x[i]);
        return;
    }
    // Whole blocks straight from the arguments: a copy of a variable size
    // before a wide load would stall every block on store forwarding.
    const auto block = [](const double* args, double* powers) {
        Lanes xv;
        std::memcpy(&xv, args, sizeof xv);
        const Lanes p = powers_of_ten_of<Level>(xv);
        std::memcpy(powers, &p, sizeof p);  // powers may be args
    };
    int32_t i = 0;
    for (; i + width <= n; i += width) block(x + i, out + i);
    if (i < n) {
        double args[width] = {}, powers[width];
        std::memcpy(args, x + i, (n - i) * sizeof(double));
        block(args, powers);
        std::memcpy(out + i, powers, (n - i) * sizeof(double));
    }
}

// A chain in blocks of chain_block samples: first each block's arguments
// in the lanes, then its samples, so that each loop is short and its lanes
// overlap (one loop of both runs at the latency of a whole sample's chain).
constexpr int32_t chain_block = 512;

template <class Level, class Arguments, class Samples>
[[gnu::always_inline]] inline void chain_in_blocks(int32_t n, Arguments arguments, Samples samples) {
    using Lanes = typename Level::Lanes;
    constexpr int width = sizeof(Lanes) / sizeof(double);
    static_assert(chain_block % width == 0, "whole vectors to a block");
    for (int32_t i = 0; i < n; i += chain_block) {
        const int32_t m = n - i < chain_block ? n - i : chain_block;
        Lanes index;
        for (int k = 0; k < width; ++k) index[k] = static_cast<double>(i + k);
        for (int32_t j = 0; j < m; j += width, index += static_cast<double>(width)) arguments(index, j);
        samples(i, m);
    }
}

template <class Level>
inline void product_chain_in_lanes(const ProductChain& chain, int32_t n, int16_t* out) {
    using Lanes = typename Level::Lanes;
    alignas(64) double first[chain_block], second[chain_block];
    chain_in_blocks<Level>(
        n,
        [&](Lanes index, int32_t j) __attribute__((always_inline)) {
            const Lanes a = product_first_argument(chain, index), b = product_second_argument(chain, index);
            std::memcpy(first + j, &a, sizeof a);
            std::memcpy(second + j, &b, sizeof b);
        },
        [&](int32_t i, int32_t m) { product_samples_in_lanes<Level>(first, second, m, chain.amplitude, out + i); });
}

template <class Level, bool frequency_first>
inline void tone_chain_in_lanes(const ToneChain& chain, int32_t n, int16_t* out) {
    using Lanes = typename Level::Lanes;
    alignas(64) double x[chain_block];
    chain_in_blocks<Level>(
        n,
        [&](Lanes index, int32_t j) __attribute__((always_inline)) {
            const Lanes v = tone_argument<frequency_first>(chain, index);
            std::memcpy(x + j, &v, sizeof v);
        },
        [&](int32_t i, int32_t m) { sine_samples_in_lanes<Level>(x, m, chain.amplitude, out + i); });
}

template <class Level>
inline void linear_sweep_chain_in_lanes(const LinearSweepChain& chain, int32_t n, int16_t* out) {
    using Lanes = typename Level::Lanes;
    alignas(64) double x[chain_block];
    chain_in_blocks<Level>(
        n,
        [&](Lanes index, int32_t j) __attribute__((always_inline)) {
            const Lanes v = linear_sweep_argument(chain, index);
            std::memcpy(x + j, &v, sizeof v);
        },
        [&](int32_t i, int32_t m) { sine_samples_in_lanes<Level>(x, m, chain.amplitude, out + i); });
}

// The sweep's exponents, their powers and the arguments each in a loop of
// their own: the power's and the sine's chains are long, and a loop holding
// both would hold the lanes to their latency.
template <class Level>
inline void log_sweep_chain_in_lanes(const LogSweepChain& chain, int32_t n, int16_t* out) {
    using Lanes = typename Level::Lanes;
    constexpr int width = sizeof(Lanes) / sizeof(double);
    alignas(64) double x[chain_block];
    chain_in_blocks<Level>(
        n,
        [&](Lanes index, int32_t j) __attribute__((always_inline)) {
            const Lanes e = log_sweep_exponent(chain, index);
            std::memcpy(x + j, &e, sizeof e);
        },
        [&](int32_t i, int32_t m) {
            powers_of_ten_in_lanes<Level>(x, m, x);
            Lanes index;
            for (int k = 0; k < width; ++k) index[k] = static_cast<double>(i + k);
            for (int32_t j = 0; j < m; j += width, index += static_cast<double>(width)) {
                Lanes power;
                std::memcpy(&power, x + j, sizeof power);
                const Lanes v = log_sweep_argument(chain, index, power);
                std::memcpy(x + j, &v, sizeof v);
            }
            sine_samples_in_lanes<Level>(x, m, chain.amplitude, out + i);
        });
}

template <class Level>
inline void quick_sines_in_lanes(const double* x, int32_t n, double* value, double* bound, bool* served) {
    using Lanes = typename Level::Lanes;
    constexpr int width = sizeof(Lanes) / sizeof(double);
    for (int32_t i = 0; i < n; i += width) {
        double args[width] = {};
        const int m = n - i < width ? n - i : width;
        std::memcpy(args, x + i, m * sizeof(double));
        Lanes xv;
        std::memcpy(&xv, args, sizeof xv);
        const KernelSine<Lanes> k = kernel_sine(xv);
        for (int j = 0; j < m; ++j) {
            value[i + j] = k.value[j];
            bound[i + j] = k.bound[j];
            served[i + j] = bits_of(k.served[j]) != 0;
        }
    }
}

}  // namespace
}  // namespace kelvra::math
