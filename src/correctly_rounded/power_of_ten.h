#pragma once
#include <cmath>
#include <cstdint>

#include "bits.h"
#include "double_double.h"
#include "math_tables.h"

// 10^x = 2^(n/512) 10^r, |r| <= log10(2)/1024: the first factor from the
// table, the second as e^(r ln 10) from its series. A quick evaluation
// serves, inline in the signal loops, whenever its error bound shows how it
// rounds; otherwise it is repeated in full double-double (power_of_ten.cpp).
namespace kelvra::math {
namespace power_detail {

using tables::inverse_factorials;
using tables::powers_of_two;

// A result as v 2^twos, v near 1.
struct Scaled {
    DoubleDouble v;
    int twos;
};

// The whole number of 512ths nearest, from a sum with integer_shifter.
struct Steps {
    int twos, entry;
};

namespace {  // internal linkage: each instruction-set level keeps its own copy

inline Steps steps_of(double shifted) {
    const int steps = static_cast<int32_t>(low_word(shifted));
    const int entry = steps & 511;
    return {(steps - entry) / 512, entry};
}

// The terms the quick evaluation takes from the table for its step: for
// one argument, or for a vector of lanes (lane_samples.h).
template <class Number>
struct PowerTerms {
    Number head, rest, tail, ln_ten_head, ln_ten_rest;
};

// 10^x / 2^twos, its steps in the low word of shifted, for |x| <= 307, the
// relative error below 2^-68; lookup(shifted) gives the step's terms. With
// |g| < 2^-10.5, rest leaves out g's own error (its rounding, r.lo ln 10
// and r.hi ln10.lo: 2^-62.3) times e^|g| - 1, 2^-72.8, and the series past
// g^5/5!, 2^-72.7, and rounds by 2^-74; times the power (< 2) that is
// 2^-70.5, and tail's last product and sum (2^-75 each) and the power's
// tail times rest (2^-74) leave the whole below 2^-70.2.
template <class Number, class Lookup>
[[gnu::always_inline]] inline Sum<Number> quick_power_of(Number x, Number& shifted, Lookup lookup) {
    shifted = x * tables::power_steps_per_decade.hi + integer_shifter;
    const Number n = shifted - integer_shifter;
    const double* piece = tables::power_step_pieces;
    // n times the first piece is exact, and so is x less that product.
    const Sum<Number> r = two_sum(x - n * piece[0], -(n * piece[1]));
    const PowerTerms<Number> step = lookup(shifted);
    // r to 26 significant bits: a whole number of 2^-38, as |r| < 2^-11.7.
    constexpr double grid = 0x1.8p14;
    const Number r_head = (r.hi + grid) - grid, r_rest = r.hi - r_head;
    // 10^r = 1 + r ln 10 + rest.
    const Number g = r.hi * tables::ln_ten.hi;
    const Number rest =
        g * g * (0.5 + g * (inverse_factorials[3].hi + g * (inverse_factorials[4].hi + g * inverse_factorials[5].hi)));
    // The heads' product is exact and below the power's head, which is 1 or more.
    const Sum<Number> sum = fast_two_sum(step.head, step.ln_ten_head * r_head);
    const Number tail = (sum.lo + step.rest + step.tail) + (step.ln_ten_head * (r_rest + r.lo) + step.ln_ten_rest * r.hi) +
                        (step.head + step.rest) * rest;
    return fast_two_sum(sum.hi, tail);
}

inline PowerTerms<double> power_terms(double shifted) {
    const tables::PowerStep& step = powers_of_two[steps_of(shifted).entry];
    return {step.power.head, step.power.rest, step.power.tail, step.ln_ten_head, step.ln_ten_rest};
}

// For |x| <= 307; the relative error stays below 2^-68.
[[gnu::always_inline]] inline Scaled quick_power(double x) {
    double shifted;
    const DoubleDouble v = quick_power_of(x, shifted, power_terms);
    return {v, steps_of(shifted).twos};
}

}  // namespace

double power_of_hard_case(double x);

}  // namespace power_detail

namespace {  // internal linkage: each instruction-set level keeps its own copy

inline double power_of_ten(double x) {
    if (magnitude(x) <= 307.0) {
        const power_detail::Scaled s = power_detail::quick_power(x);
        if (rounds_alike_within_2_63(s.v)) return s.v.hi * power_of_two(s.twos);
    } else if (!(x < 308.2547155599168)) {  // beyond, 10^x rounds to infinity
        return x > 0.0 ? HUGE_VAL : x + x;  // too large, or not a number
    } else if (x < -324.0) {
        return 0.0;
    }
    return power_detail::power_of_hard_case(x);
}

}  // namespace

}  // namespace kelvra::math
