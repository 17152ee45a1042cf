#include <cmath>
#include <limits>

#include "signal_math.h"
#include "bits.h"
#include "double_double.h"
#include "math_tables.h"

// log10 x = (e ln 2 + ln m) / ln 10 for x = m 2^e, sqrt(1/2) <= m < sqrt(2),
// with ln m = 2 atanh((m - 1)/(m + 1)) from its series, all in double-double.
// It runs once or twice per signal, so there is no quick path.
namespace kelvra::math {
namespace {

DoubleDouble reciprocal(double n) {
    const double hi = 1.0 / n;
    const DoubleDouble p = two_product(hi, n);
    return {hi, ((1.0 - p.hi) - p.lo) / n};
}

// 2 atanh s = 2 (s + s^3/3 + s^5/5 + ...); |s| < 0.172, so s^46 < 2^-116.
DoubleDouble log_near_one(double m) {
    const double numerator = m - 1.0;  // exact: m is within a factor of two of 1
    const DoubleDouble denominator = two_sum(m, 1.0);
    const double q = numerator / denominator.hi;
    const DoubleDouble qd = two_product(q, denominator.hi);
    const double remainder = ((numerator - qd.hi) - qd.lo) - q * denominator.lo;
    const DoubleDouble s = fast_two_sum(q, remainder / denominator.hi);
    const DoubleDouble s2 = multiply(s, s);
    DoubleDouble series = reciprocal(45.0);
    for (int k = 21; k >= 0; --k) series = add(multiply(series, s2), reciprocal(2.0 * k + 1.0));
    const DoubleDouble half = multiply(s, series);
    return {2.0 * half.hi, 2.0 * half.lo};
}

}  // namespace

double log_base_ten(double x) {
    if (!(x > 0.0)) return x == 0.0 ? -HUGE_VAL : std::numeric_limits<double>::quiet_NaN();
    if (!(x <= 0x1.fffffffffffffp1023)) return x;
    int e = 0;
    if (x < 0x1p-1022) {
        x *= 0x1p54;
        e = -54;
    }
    const uint64_t bits = bits_of(x);
    e += static_cast<int>(bits >> 52) - 1023;
    double m = double_of((bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1023} << 52));
    if (m > 1.4142135623730951) {
        m *= 0.5;
        ++e;
    }
    const DoubleDouble e_ln2 = two_product(e, tables::ln_two.hi);
    const DoubleDouble ln_x =
        add({e_ln2.hi, e_ln2.lo + e * tables::ln_two.lo}, log_near_one(m));
    return multiply(ln_x, tables::inverse_ln_ten).hi;
}

}  // namespace kelvra::math
