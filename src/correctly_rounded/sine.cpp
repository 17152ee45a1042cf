/*
 * Settles sines whose rounding the quick evaluation leaves open, by rising cost: full series on
 * the reduction at hand, then an accurate reduction with the quick evaluation, then with the full
 * series.
 */
#include "sine.h"

namespace kelvra::math::sine_detail {
namespace {

// Series in full double-double: r^13/13! and r^14/14! are below 2^-127.
DoubleDouble accurate_sine(const ReducedArgument& a) {
    const DoubleDouble r2 = multiply(a.r, a.r);
    DoubleDouble sine_series = inverse_factorials[13], cosine_series = inverse_factorials[12];
    // Horner's rule in r^2; sine_series lacks one factor r, which the return supplies. At n = 11,
    // 11 / 2 = 5 is odd, so 1/11! and 1/10! are subtracted.
    for (int n = 11; n >= 1; n -= 2) {
        const DoubleDouble odd = inverse_factorials[n], even = inverse_factorials[n - 1];
        // The signs alternate: + for 1/1! and 1/0!, - for 1/3! and 1/2!, ...
        const bool minus = (n / 2) % 2 == 1;
        sine_series = add(multiply(sine_series, r2), minus ? negate(odd) : odd);
        cosine_series = add(multiply(cosine_series, r2), minus ? negate(even) : even);
    }
    // 512 steps of pi/256 make one turn: step 513 reads entry 1.
    const tables::SineStep& step = sine_steps[a.steps & 511];
    return add(multiply(step.sine, cosine_series), multiply(step.cosine, multiply(sine_series, a.r)));
}

}  // namespace

double sine_of_hard_case(double x, bool reduced, uint32_t steps, double r_hi, double r_lo,
                                           double error) {
    // When reduced is false, sine() passes zeros for steps and r, which stand for no reduction.
    if (reduced) {
        const DoubleDouble v = accurate_sine({steps, {r_hi, r_lo}, error});
        if (rounds_alike(v, magnitude(v.hi) * 0x1p-98 + error)) return v.hi;
    }
    const ReducedArgument a = reduce_accurately(x);
    const DoubleDouble v = quick_sine(a);
    if (quick_sine_rounds(a, v)) return v.hi;
    return accurate_sine(a).hi;
}

}  // namespace kelvra::math::sine_detail
