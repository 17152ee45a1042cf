#include <cmath>

#include "../../synth/math_functions.h"
#include "bits.h"
#include "double_double.h"
#include "math_tables.h"

// 10^x = 2^(x log2 10) = 2^(n/128) 2^f, |f| <= 1/256: the first factor from
// the table, the second as e^(f ln 2) from its series. A quick evaluation in
// double-double serves whenever its error bound shows how it rounds;
// otherwise it is repeated in full double-double.
namespace kelvra::math {
namespace {

using tables::inverse_factorials;

// 2^(exponent / 128) as the table's entry and a power of two.
struct Exponent {
    int twos;
    DoubleDouble power;
};

// The point of a table entry nearest to hi + lo, and what is left of it.
struct SplitExponent {
    Exponent whole;
    DoubleDouble rest;
};

SplitExponent split_exponent(double hi, double lo) {
    const double shifted = hi * 128.0 + integer_shifter;
    const double n = shifted - integer_shifter;
    const int steps = static_cast<int32_t>(low_word(shifted));
    const int entry = steps & 127;
    // hi - n/128 is exact: both lie within a factor of two, or n is 0.
    return {{(steps - entry) / 128, tables::powers_of_two[entry]}, two_sum(hi - n * 0x1p-7, lo)};
}

// Relative error below 2^-67.
constexpr double quick_error = 0x1p-65;

DoubleDouble quick_power(double x, Exponent& whole) {
    const DoubleDouble xl = two_product(x, tables::log2_ten.hi);
    const SplitExponent split = split_exponent(xl.hi, xl.lo + x * tables::log2_ten.lo);
    whole = split.whole;
    const DoubleDouble f = split.rest;
    const DoubleDouble gp = two_product(f.hi, tables::ln_two.hi);
    const DoubleDouble g = fast_two_sum(gp.hi, gp.lo + (f.hi * tables::ln_two.lo + f.lo * tables::ln_two.hi));
    // e^g = 1 + g + rest, |g| < 2^-8.5.
    const double h = g.hi;
    const double rest =
        h * h *
        (0.5 + h * (inverse_factorials[3].hi +
                    h * (inverse_factorials[4].hi + h * (inverse_factorials[5].hi + h * inverse_factorials[6].hi))));
    const DoubleDouble t = whole.power;
    const DoubleDouble tg = two_product(t.hi, h);
    const DoubleDouble sum = fast_two_sum(t.hi, tg.hi);
    const double tail = (sum.lo + tg.lo + t.lo) + (t.hi * (g.lo + rest) + t.lo * h);
    return fast_two_sum(sum.hi, tail);
}

// e^g to g^10/10!; the next term is below 2^-119.
DoubleDouble accurate_power(double x, Exponent& whole) {
    const DoubleDouble xl = two_product(x, tables::log2_ten.hi);
    const SplitExponent split = split_exponent(xl.hi, xl.lo + x * tables::log2_ten.lo);
    whole = split.whole;
    const DoubleDouble g = multiply(split.rest, tables::ln_two);
    DoubleDouble series = inverse_factorials[10];
    for (int n = 9; n >= 0; --n) series = add(multiply(series, g), inverse_factorials[n]);
    return multiply(whole.power, series);
}

// v 2^twos rounded once, for the results outside the normal doubles' reach
// of a single scaling: below 2^-1022 v is rounded to a whole number of the
// smallest subnormal step, as the subnormal result itself rounds.
double scaled(DoubleDouble v, int twos) {
    if (twos > 1023) return (v.hi * 2.0) * power_of_two(twos - 1);
    if (twos > -1022 || (twos == -1022 && v.hi >= 1.0)) return v.hi * power_of_two(twos);
    const double up = power_of_two(twos + 1074);
    const double high = v.hi * up, low = v.lo * up;
    double steps = (high + integer_shifter) - integer_shifter;
    const double left = (high - steps) + low;
    if (left > 0.5) steps += 1.0;
    if (left < -0.5) steps -= 1.0;
    return steps * 0x1p-1022 * 0x1p-52;
}

}  // namespace

double power_of_ten(double x) {
    Exponent whole;
    if (std::fabs(x) <= 307.0) {
        const DoubleDouble v = quick_power(x, whole);
        if (rounds_alike(v, v.hi * quick_error)) return v.hi * power_of_two(whole.twos);
    } else if (!(x < 308.2547155599168)) {  // beyond, 10^x rounds to infinity
        return x > 0.0 ? HUGE_VAL : x + x;  // too large, or not a number
    } else if (x < -324.0) {
        return 0.0;
    }
    // 10^23 lies halfway between two doubles; the literal rounds it to even.
    if (x == 23.0) return 1e23;
    const DoubleDouble v = accurate_power(x, whole);
    return scaled(v, whole.twos);
}

}  // namespace kelvra::math
