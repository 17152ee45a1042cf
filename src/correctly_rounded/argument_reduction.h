#pragma once
#include <cstdint>

#include "bits.h"
#include "double_double.h"
#include "math_tables.h"

// An argument of the sine as a whole number of steps of pi/256 and what is
// left, |r| <= pi/512 or a hair more.
namespace kelvra::math {

struct ReducedArgument {
    uint32_t steps;  // only its low nine bits matter: a full turn is 512 steps
    DoubleDouble r;  // hi within 2^-59 of r; hi + lo within error of it
    double error;
};

// Below these the step counts stay under 2^31 and 2^36.
constexpr double near_reduction_limit = 0x1.8p24;
constexpr double far_reduction_limit = 0x1.8p29;

namespace {  // internal linkage: each instruction-set level keeps its own copy

// x less whole steps of pi/256 taken to 97 or 104 bits (near or far), and
// the sum of x with integer_shifter whose low bits count the steps. Number is
// a double or a vector of lanes (lane_samples.h), every lane alike.
template <int pieces, class Number>
[[gnu::always_inline]] inline Sum<Number> remainder_after_steps(Number x, const double* piece, Number& shifted) {
    shifted = x * tables::steps_per_radian.hi + integer_shifter;
    const Number k = shifted - integer_shifter;
    // k times each piece but the last is exact, and so is x minus the first.
    const Number t = x - k * piece[0];
    Sum<Number> r;
    if constexpr (pieces == 3) {
        // Exact too: t and k times the second piece are whole multiples of
        // min(ulp(x), 2^-51), and their difference, below 2^-7.3, is at most
        // 2^53 of those for any x of a step or more.
        r = {t - k * piece[1], Number{}};
    } else {
        r = two_sum(t, -(k * piece[1]));
        const Sum<Number> u = two_sum(r.hi, -(k * piece[2]));
        r = {u.hi, r.lo + u.lo};
    }
    // The last piece's product is below 2^-23: r.hi is the larger term unless
    // r itself is that small, and then the sum's error stays within the
    // bound. hi comes first, so that the series in r need not wait for lo.
    const Sum<Number> u = fast_two_sum(r.hi, -(k * piece[pieces - 1]));
    return {u.hi, u.lo + r.lo};
}

// The error is k 2^-104 (near) or k 2^-114 (far), given as its bound for the
// largest k below the limit: a constant, so that the loops need not carry it
// for the few arguments that look at it.
template <int pieces>
constexpr double reduction_error = pieces == 4 ? 0x1p-78 : 0x1p-73;

template <int pieces>
ReducedArgument reduce_by_pieces(double x, const double* piece) {
    double shifted;
    const DoubleDouble r = remainder_after_steps<pieces>(x, piece, shifted);
    return {low_word(shifted), r, reduction_error<pieces>};
}

// For 0 <= x < near_reduction_limit.
inline ReducedArgument reduce_near(double x) { return reduce_by_pieces<3>(x, tables::near_step_pieces); }

// For 0 <= x < far_reduction_limit.
inline ReducedArgument reduce_far(double x) { return reduce_by_pieces<4>(x, tables::far_step_pieces); }

}  // namespace

// For any finite x >= 2^-30: the steps from 256 binary digits of 2/pi at x's
// place, r to about 2^-104 of its size however close x comes to a step.
ReducedArgument reduce_accurately(double x);

}  // namespace kelvra::math
