#include <cmath>

#include "../../synth/math_functions.h"
#include "argument_reduction.h"
#include "double_double.h"
#include "math_tables.h"

// sin(j pi/512 + r) = sin(j pi/512) cos r + cos(j pi/512) sin r, from the
// table and short series in r. A quick evaluation in double-double serves
// whenever its error bound shows how it rounds; otherwise the argument is
// reduced again to 2^-104 and the evaluation repeated in full double-double.
namespace kelvra::math {
namespace {

using tables::inverse_factorials;
using tables::sines;

// Relative error below 2^-66, plus the error of r.
constexpr double quick_error = 0x1p-65;

DoubleDouble quick_sine(const ReducedArgument& a) {
    const DoubleDouble s = sines[a.steps & 1023], c = sines[(a.steps + 256) & 1023];
    const double r = a.r.hi, r2 = r * r;
    // sin r = r (1 + sine_rest), cos r = 1 + cosine_rest; |r| < 2^-8.3.
    const double sine_rest =
        r2 * (-inverse_factorials[3].hi + r2 * (inverse_factorials[5].hi - r2 * inverse_factorials[7].hi));
    const double cosine_rest =
        r2 * (-inverse_factorials[2].hi + r2 * (inverse_factorials[4].hi - r2 * inverse_factorials[6].hi));
    const DoubleDouble cr = two_product(c.hi, r);
    const DoubleDouble sum = two_sum(s.hi, cr.hi);
    const double tail = (sum.lo + cr.lo + s.lo) + (c.lo * r + c.hi * a.r.lo) +
                        (c.hi * (r * sine_rest) + s.hi * cosine_rest);
    return fast_two_sum(sum.hi, tail);
}

// Series in full double-double: r^13/13! and r^14/14! are below 2^-140.
DoubleDouble accurate_sine(const ReducedArgument& a) {
    const DoubleDouble r2 = multiply(a.r, a.r);
    DoubleDouble sine_series = inverse_factorials[13], cosine_series = inverse_factorials[12];
    for (int n = 11; n >= 1; n -= 2) {
        const DoubleDouble odd = inverse_factorials[n], even = inverse_factorials[n - 1];
        // The signs alternate: + for 1/1! and 1/0!, - for 1/3! and 1/2!, ...
        const bool minus = (n / 2) % 2 == 1;
        sine_series = add(multiply(sine_series, r2), minus ? negate(odd) : odd);
        cosine_series = add(multiply(cosine_series, r2), minus ? negate(even) : even);
    }
    const DoubleDouble s = sines[a.steps & 1023], c = sines[(a.steps + 256) & 1023];
    return add(multiply(s, cosine_series), multiply(c, multiply(sine_series, a.r)));
}

}  // namespace

double sine(double x) {
    const double size = std::fabs(x);
    // sin is odd: the work is done on |x|, which rounds the same either way.
    const double sign = std::copysign(1.0, x);
    if (size < quick_reduction_limit) {
        // Here x - sin x is below a quarter ulp of x.
        if (size < 0x1p-26) return x;
        const ReducedArgument a = reduce_quickly(size);
        const DoubleDouble v = quick_sine(a);
        if (rounds_alike(v, std::fabs(v.hi) * quick_error + a.error)) return sign * v.hi;
    } else if (!(size <= 0x1.fffffffffffffp1023)) {
        return x - x;  // not a number for infinities and not-a-numbers
    }
    const ReducedArgument a = reduce_accurately(size);
    const DoubleDouble v = quick_sine(a);
    if (rounds_alike(v, std::fabs(v.hi) * quick_error)) return sign * v.hi;
    return sign * accurate_sine(a).hi;
}

}  // namespace kelvra::math
