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

// For |x| <= 307; the relative error stays below 2^-68.
[[gnu::always_inline]] inline Scaled quick_power(double x) {
    const double shifted = x * tables::power_steps_per_decade.hi + integer_shifter;
    const double n = shifted - integer_shifter;
    const double* piece = tables::power_step_pieces;
    // n times the first piece is exact, and so is x less that product.
    const DoubleDouble r = two_sum(x - n * piece[0], -(n * piece[1]));
    const Steps steps = steps_of(shifted);
    const tables::PowerStep& step = powers_of_two[steps.entry];
    // r to 26 significant bits: a whole number of 2^-38, as |r| < 2^-11.7.
    constexpr double grid = 0x1.8p14;
    const double r_head = (r.hi + grid) - grid, r_rest = r.hi - r_head;
    // 10^r = 1 + r ln 10 + rest.
    const double g = r.hi * tables::ln_ten.hi;
    const double rest =
        g * g * (0.5 + g * (inverse_factorials[3].hi + g * (inverse_factorials[4].hi + g * inverse_factorials[5].hi)));
    // The heads' product is exact and below the power's head, which is 1 or more.
    const DoubleDouble sum = fast_two_sum(step.power.head, step.ln_ten_head * r_head);
    const double tail = (sum.lo + step.power.rest + step.power.tail) +
                        (step.ln_ten_head * (r_rest + r.lo) + step.ln_ten_rest * r.hi) +
                        (step.power.head + step.power.rest) * rest;
    return {fast_two_sum(sum.hi, tail), steps.twos};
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
