#include <cmath>

#include "../../synth/math_functions.h"
#include "bits.h"
#include "double_double.h"
#include "math_tables.h"

// 10^x = 2^(n/512) 10^r, |r| <= log10(2)/1024: the first factor from the
// table, the second as e^(r ln 10) from its series. A quick evaluation
// serves whenever its error bound shows how it rounds; otherwise it is
// repeated in full double-double.
namespace kelvra::math {
namespace {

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

Steps steps_of(double shifted) {
    const int steps = static_cast<int32_t>(low_word(shifted));
    const int entry = steps & 511;
    return {(steps - entry) / 512, entry};
}

// Relative error below 2^-68.
constexpr double quick_error = 0x1p-66;

// For |x| <= 307.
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

[[gnu::noinline]] double power_of_hard_case(double x) {
    // 10^23 lies halfway between two doubles; the literal rounds it to even.
    if (x == 23.0) return 1e23;
    return scaled(accurate_power(x));
}

}  // namespace

double power_of_ten(double x) {
    if (std::fabs(x) <= 307.0) {
        const Scaled s = quick_power(x);
        if (rounds_alike(s.v, s.v.hi * quick_error)) return s.v.hi * power_of_two(s.twos);
    } else if (!(x < 308.2547155599168)) {  // beyond, 10^x rounds to infinity
        return x > 0.0 ? HUGE_VAL : x + x;  // too large, or not a number
    } else if (x < -324.0) {
        return 0.0;
    }
    return power_of_hard_case(x);
}

}  // namespace kelvra::math
