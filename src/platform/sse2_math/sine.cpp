#include <cmath>

#include "../../synth/math_functions.h"
#include "argument_reduction.h"
#include "double_double.h"
#include "math_tables.h"

// sin(j pi/256 + r) = sin(j pi/256) cos r + cos(j pi/256) sin r, from the
// table and short series in r. A quick evaluation serves whenever its error
// bound shows how it rounds; otherwise the argument is reduced again to
// 2^-104 and the evaluation repeated in full double-double.
namespace kelvra::math {
namespace {

using tables::inverse_factorials;
using tables::sine_steps;

// The quick evaluation's relative error stays below 2^-64; the reduction's
// below k 2^-104 of r, k the count of steps, which is below 2^-65 of the
// result wherever the step's sine is not 0 (|sin| >= sin(pi/256) - pi/512).
[[gnu::always_inline]] inline DoubleDouble quick_sine(const ReducedArgument& a) {
    const tables::SineStep& step = sine_steps[a.steps & 511];
    const double r = a.r.hi, r2 = r * r;
    // r to 26 significant bits: a whole number of 2^-33, as |r| < 2^-7.3.
    constexpr double grid = 0x1.8p19;
    const double r_head = (r + grid) - grid, r_rest = r - r_head;
    // The two heads' product is exact, and below |sine| unless the sine is 0.
    const DoubleDouble sum = fast_two_sum(step.sine.hi, step.cosine_head * r_head);
    // sin r = r (1 + sine_rest), cos r = 1 + cosine_rest; the terms in r^4
    // and r^6 side by side, for a shorter chain.
    const double r4 = r2 * r2;
    const double sine_rest =
        r2 * -inverse_factorials[3].hi + r4 * (inverse_factorials[5].hi - r2 * inverse_factorials[7].hi);
    const double cosine_rest =
        r2 * -inverse_factorials[2].hi + r4 * (inverse_factorials[4].hi - r2 * inverse_factorials[6].hi);
    const double tail = ((sum.lo + step.sine.lo) + (step.cosine_head * (r_rest + a.r.lo) + step.cosine_rest * r)) +
                        (step.cosine.hi * (r * sine_rest) + step.sine.hi * cosine_rest);
    return fast_two_sum(sum.hi, tail);
}

bool quick_sine_rounds(const ReducedArgument& a, DoubleDouble v) {
    // At a step whose sine is 0 the result is about r, and the reduction's
    // error counts in full.
    if ((a.steps & 255) == 0) return rounds_alike(v, std::fabs(v.hi) * 0x1p-63 + a.error);
    return rounds_alike_within_2_63(v);
}

// Series in full double-double: r^13/13! and r^14/14! are below 2^-127.
DoubleDouble accurate_sine(const ReducedArgument& a) {
    const DoubleDouble r2 = multiply(a.r, a.r);
    DoubleDouble sine_series = inverse_factorials[13], cosine_series = inverse_factorials[12];
    for (int n = 11; n >= 1; n -= 2) {
        const DoubleDouble odd = inverse_factorials[n], even = inverse_factorials[n - 1];
        // The signs alternate: + for 1/1! and 1/0!, - for 1/3! and 1/2!, ...
        const bool minus = (n / 2) % 2 == 1;
        // Ends as sin r / r, hence the extra factor a.r in the return.
        sine_series = add(multiply(sine_series, r2), minus ? negate(odd) : odd);
        cosine_series = add(multiply(cosine_series, r2), minus ? negate(even) : even);
    }
    const tables::SineStep& step = sine_steps[a.steps & 511];
    return add(multiply(step.sine, cosine_series), multiply(step.cosine, multiply(sine_series, a.r)));
}

// Any finite x >= 2^-26 the quick evaluation could not round; an argument
// below the far limit comes with its quick reduction.
[[gnu::noinline]] double sine_of_hard_case(double x, bool reduced, uint32_t steps, double r_hi, double r_lo,
                                           double error) {
    if (reduced) {
        const DoubleDouble v = accurate_sine({steps, {r_hi, r_lo}, error});
        if (rounds_alike(v, std::fabs(v.hi) * 0x1p-98 + error)) return v.hi;
    }
    const ReducedArgument a = reduce_accurately(x);
    const DoubleDouble v = quick_sine(a);
    if (quick_sine_rounds(a, v)) return v.hi;
    return accurate_sine(a).hi;
}

}  // namespace

double sine(double x) {
    const double size = std::fabs(x);
    // sin is odd: the work is done on |x|, which rounds the same either way.
    const double sign = std::copysign(1.0, x);
    if (size < far_reduction_limit) {
        // Here x - sin x is below a quarter ulp of x.
        if (size < 0x1p-26) return x;
        const ReducedArgument a = size < near_reduction_limit ? reduce_near(size) : reduce_far(size);
        const DoubleDouble v = quick_sine(a);
        if (quick_sine_rounds(a, v)) return sign * v.hi;
        return sign * sine_of_hard_case(size, true, a.steps, a.r.hi, a.r.lo, a.error);
    }
    if (!(size <= 0x1.fffffffffffffp1023)) return x - x;  // not a number for infinities and not-a-numbers
    return sign * sine_of_hard_case(size, false, 0, 0.0, 0.0, 0.0);
}

}  // namespace kelvra::math
