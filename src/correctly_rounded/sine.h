#pragma once
#include <cmath>
#include <cstdint>

#include "argument_reduction.h"
#include "double_double.h"
#include "math_tables.h"

// sin(j pi/256 + r) = sin(j pi/256) cos r + cos(j pi/256) sin r, from the
// table and short series in r. A quick evaluation, inline in the signal
// loops, serves whenever its error bound shows how it rounds; otherwise
// (about one argument in a few hundred) the argument is reduced again to
// 2^-104 and the evaluation repeated in full double-double (sine.cpp).
namespace kelvra::math {
namespace sine_detail {

using tables::inverse_factorials;
using tables::sine_steps;

// What the quick evaluation takes from the table for its step: for one
// argument, or for a vector of lanes (lane_samples.h).
template <class Number>
struct StepTerms {
    Number sine_hi, sine_lo, cosine_hi, cosine_head, cosine_rest;
};

namespace {  // internal linkage: each instruction-set level keeps its own copy

// The quick evaluation's relative error stays below 2^-64; the reduction's
// below k 2^-104 of r, k the count of steps, which is below 2^-65 of the
// result wherever the step's sine is not 0 (|sin| >= sin(pi/256) - pi/512).
template <class Number>
[[gnu::always_inline]] inline Sum<Number> quick_sine_of(const StepTerms<Number>& step, Sum<Number> reduced) {
    const Number r = reduced.hi, r2 = r * r;
    // r to 26 significant bits: a whole number of 2^-33, as |r| < 2^-7.3.
    constexpr double grid = 0x1.8p19;
    const Number r_head = (r + grid) - grid, r_rest = r - r_head;
    // The two heads' product is exact, and below |sine| unless the sine is 0.
    const Sum<Number> sum = fast_two_sum(step.sine_hi, step.cosine_head * r_head);
    // sin r = r (1 + sine_rest), cos r = 1 + cosine_rest; the terms in r^4
    // and r^6 side by side, for a shorter chain.
    const Number r4 = r2 * r2;
    const Number sine_rest =
        r2 * -inverse_factorials[3].hi + r4 * (inverse_factorials[5].hi - r2 * inverse_factorials[7].hi);
    const Number cosine_rest =
        r2 * -inverse_factorials[2].hi + r4 * (inverse_factorials[4].hi - r2 * inverse_factorials[6].hi);
    const Number tail = ((sum.lo + step.sine_lo) + (step.cosine_head * (r_rest + reduced.lo) + step.cosine_rest * r)) +
                        (step.cosine_hi * (r * sine_rest) + step.sine_hi * cosine_rest);
    return fast_two_sum(sum.hi, tail);
}

[[gnu::always_inline]] inline DoubleDouble quick_sine(const ReducedArgument& a) {
    const tables::SineStep& step = sine_steps[a.steps & 511];
    return quick_sine_of<double>({step.sine.hi, step.sine.lo, step.cosine.hi, step.cosine_head, step.cosine_rest}, a.r);
}

// Below it x - sin x is below a quarter ulp of x: the sine is x.
constexpr double tiny_argument = 0x1p-26;

// At a step whose sine is 0 the result is about r, and the reduction's error
// counts in full.
inline bool at_a_zero_of_the_sine(uint32_t steps) { return (steps & 255) == 0; }

inline bool quick_sine_rounds(const ReducedArgument& a, DoubleDouble v) {
    if (__builtin_expect(at_a_zero_of_the_sine(a.steps), 0)) return rounds_alike(v, magnitude(v.hi) * 0x1p-63 + a.error);
    return rounds_alike_within_2_63(v);
}

}  // namespace

// Any finite x >= 2^-26 the quick evaluation could not round; an argument
// below the far limit comes with its quick reduction.
double sine_of_hard_case(double x, bool reduced, uint32_t steps, double r_hi, double r_lo, double error);

}  // namespace sine_detail

namespace {  // internal linkage: each instruction-set level keeps its own copy

inline double sine(double x) {
    const double size = magnitude(x);
    // sin is odd: the work is done on |x|, which rounds the same either way.
    const double sign = sign_bit(x);
    if (size < far_reduction_limit) {
        if (size < sine_detail::tiny_argument) return x;
        const ReducedArgument a = size < near_reduction_limit ? reduce_near(size) : reduce_far(size);
        const DoubleDouble v = sine_detail::quick_sine(a);
        if (sine_detail::quick_sine_rounds(a, v)) return flip_sign(v.hi, sign);
        return flip_sign(sine_detail::sine_of_hard_case(size, true, a.steps, a.r.hi, a.r.lo, a.error), sign);
    }
    if (!(size <= 0x1.fffffffffffffp1023)) return x - x;  // not a number for infinities and not-a-numbers
    return flip_sign(sine_detail::sine_of_hard_case(size, false, 0, 0.0, 0.0, 0.0), sign);
}

}  // namespace

}  // namespace kelvra::math
