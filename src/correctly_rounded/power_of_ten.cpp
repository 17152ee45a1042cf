#include "power_of_ten.h"

namespace kelvra::math::power_detail {
namespace {

// x log2 10 to about 2^-95, and e^g to g^10/10!, whose next term is below 2^-120.
Scaled accurate_power(double x) {
    const DoubleDouble xl = two_product(x, tables::log2_ten.hi);
    const double lo = xl.lo + x * tables::log2_ten.lo;
    const double shifted = xl.hi * 512.0 + integer_shifter;
    const double n = shifted - integer_shifter;
    // hi - n/512 is exact: both lie within a factor of two, or n is 0.
    const DoubleDouble f = two_sum(xl.hi - n * 0x1p-9, lo);
    const DoubleDouble g = multiply(f, tables::ln_two);
    DoubleDouble series = inverse_factorials[10];
    for (int k = 9; k >= 0; --k) series = add(multiply(series, g), inverse_factorials[k]);
    const Steps steps = steps_of(shifted);
    const tables::ThreeParts& p = powers_of_two[steps.entry].power;
    const DoubleDouble power = add(fast_two_sum(p.head, p.rest), {p.tail, 0.0});
    return {multiply(power, series), steps.twos};
}

// v 2^twos rounded once. Below 2^-1022 v is rounded to a whole number of
// the smallest subnormal step, as the subnormal result itself rounds.
double scaled(const Scaled& s) {
    const DoubleDouble v = s.v;
    if (s.twos > 1023) return (v.hi * 2.0) * power_of_two(s.twos - 1);
    if (s.twos > -1022 || (s.twos == -1022 && v.hi >= 1.0)) return v.hi * power_of_two(s.twos);
    const double up = power_of_two(s.twos + 1074);
    const double high = v.hi * up, low = v.lo * up;
    double steps = (high + integer_shifter) - integer_shifter;
    const double left = (high - steps) + low;
    if (left > 0.5) steps += 1.0;
    if (left < -0.5) steps -= 1.0;
    return steps * 0x1p-1022 * 0x1p-52;
}

}  // namespace

double power_of_hard_case(double x) {
    // 10^23 lies halfway between two doubles; the literal rounds it to even.
    if (x == 23.0) return 1e23;
    return scaled(accurate_power(x));
}

}  // namespace kelvra::math::power_detail
