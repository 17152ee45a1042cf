#pragma once
#include "lane_samples.h"

// 10^x in lanes with fused multiply-add and no table gathers: the four- and
// eight-lane units specialize powers_of_ten_in_lanes with it, after
// lane_samples.h, at internal linkage. A lane is served where |x| <= 307 and
// the rounding test passes; power_of_ten() takes the rest.
//
// Evaluation. 10^x = 2^m 2^(j/16) e^g, n = 16 m + j the whole number nearest
// x 16 log2 10 as the shift rounds it, r = x - n log10(2)/16 (|r| <=
// log10(2)/32 + 2^-38) and g = r ln 10 (|g| < 0.02167):
//   r1 = fma(-n, C1, x)   exact: x and n C1 are whole multiples of 2^-59
//                         or of x's ulp (n = 0 below 2^-6.7), |r1| < 2^-6;
//   r = r1 - n C2 - n C3 as hi + lo, n C2 split exactly by a fused step;
//   g = r ln 10 as hi + lo, within 2^-104 (C1 + C2 + C3 = log10(2)/16 to
//   2^-170, |n| < 2^14); |g.lo| < 2^-57.26: g.hi's rounding 2^-59, and
//   r.hi ln10.lo and r.lo ln10.hi below 2^-58.7 each;
//   e^g = 1 + g + g^2/2 + g^3 P(g), P to 1/9!, g^2 split exactly, g^2/2
//   exact, g.lo g and the square's rest in one fused step. What e^g then
//   misses, term by term:
//     g.lo left out of g^3 P: |g.lo| (e^|g| - 1 - |g|) < 2^-69.31;
//     g^3 P as stored (1/3! to 2^-56.6) against e^g - 1 - g - g^2/2:
//     2^-73.07 (MPFR over |g| < 0.02167; the series' remainder is 2^-77);
//     the roundings of P's six fused steps (2^-55.99), times g^3: 2^-72.58;
//     g^2 and g^3 rounded (2^-70.53, 2^-70), times P < 0.1676: 2^-71.82;
//     g^3 P, its sum and small rounded, each below 2^-19.16: 3 2^-73;
//     the fused step, g.lo^2/2 and g's 2^-104: below 2^-103;
//   2^-68.64 in all (2^-70.08 without g.lo's term, the largest);
//   T = 2^(j/16) as hi + lo (within 2^-107.2 of it, sixteen entries picked
//   from registers), T.hi g.hi and T.hi g^2/2 split exactly and summed with
//   T.hi exactly; what is left (the sums' rests, the splits' rests, T.hi
//   times small, T.lo e^g) lies below 2^-18.22: T.lo small left out
//   (2^-53.06 times 2^-19.16) 2^-72.23, the roundings of the fused step, of
//   its sum with the splits' rests and of rest 2^-72 each, the five others
//   and T's own error below 2^-104: 2^-70.05 in all.
// Bound. T.hi < 1.9153 times e^g's 2^-68.64, and 2^-70.05: the sum hi + lo
// lies within 2^-67.45 < 2^-67 of 10^x / 2^m, itself above 0.978, so within
// |hi| 2^-67.42; the lane states |hi| 2^-66, a factor 2.6 to spare (the
// roundings of lo +- that bound are below 2^-105 |hi|, inside the margin):
// where hi + lo plus and minus it round alike, hi is the correctly rounded
// power. The test fails for about one lane in 4000, a sixteenth of what
// the scalar quick evaluation's 2^-63 would. Times 2^m is exact for
// |x| <= 307 (the result is normal).
namespace kelvra::math {
namespace {

namespace power_lane_detail {

constexpr double steps_per_decade = 0x1.a934f0979a371p+5;  // 16 log2 10
constexpr double step[3] = {0x1.34413509f79ffp-6, -0x1.9dc1da994fd21p-63, 0x1.22f04d5a618a8p-118};
constexpr double ln_ten[2] = {0x1.26bb1bbb55516p+1, -0x1.f48ad494ea3e9p-53};
// P(g) = 1/3! + g/4! + ... + g^6/9!, highest first.
constexpr double series[7] = {0x1.71de3a556c734p-19, 0x1.a01a01a01a01ap-16, 0x1.a01a01a01a01ap-13,
                              0x1.6c16c16c16c17p-10, 0x1.1111111111111p-7,  0x1.5555555555555p-5,
                              0x1.5555555555555p-3};
// 2^(j/16) = hi + lo, j = 0..15.
constexpr double sixteenths_hi[16] = {
    0x1p+0,              0x1.0b5586cf9890fp+0, 0x1.172b83c7d517bp+0, 0x1.2387a6e756238p+0,
    0x1.306fe0a31b715p+0, 0x1.3dea64c123422p+0, 0x1.4bfdad5362a27p+0, 0x1.5ab07dd485429p+0,
    0x1.6a09e667f3bcdp+0, 0x1.7a11473eb0187p+0, 0x1.8ace5422aa0dbp+0, 0x1.9c49182a3f09p+0,
    0x1.ae89f995ad3adp+0, 0x1.c199bdd85529cp+0, 0x1.d5818dcfba487p+0, 0x1.ea4afa2a490dap+0};
constexpr double sixteenths_lo[16] = {
    0x0p+0,                0x1.8a62e4adc610bp-54, -0x1.19041b9d78a76p-55, 0x1.9b07eb6c70573p-54,
    0x1.6f46ad23182e4p-55,  0x1.ada0911f09ebcp-55, 0x1.d4397afec42e2p-56,  0x1.6324c054647adp-54,
    -0x1.bdd3413b26456p-54, -0x1.41577ee04992fp-55, 0x1.6e9f156864b27p-54, 0x1.c7c46b071f2bep-56,
    0x1.7a1cd345dcc81p-54,  0x1.11065895048ddp-55, 0x1.2ed02d75b3707p-55,  -0x1.e9c23179c2893p-54};

}  // namespace power_lane_detail

// Ops gives fma(a, b, c) rounded once, and sixteenth(shifted, table): each
// lane's table[j], j the low four bits of its shifted.
template <class Ops, class Lanes>
[[gnu::always_inline]] inline Lanes fused_powers_of_ten(Lanes x, Lanes& served) {
    using namespace power_lane_detail;
    using Words = decltype(x < x);
    const Lanes shifted = x * steps_per_decade + integer_shifter;
    const Lanes n = shifted - integer_shifter;
    // n (-C) is -n C exactly: the negated pieces spare negating n.
    const Lanes r1 = Ops::fma(n, Lanes{} - step[0], x);
    const Lanes p = n * step[1], p_rest = Ops::fma(n, Lanes{} + step[1], -p);
    const Sum<Lanes> r0 = two_sum(r1, -p);
    const Lanes r_lo = Ops::fma(n, Lanes{} - step[2], r0.lo - p_rest);
    const Lanes g = r0.hi * ln_ten[0];
    const Lanes g_lo = Ops::fma(r0.hi, Lanes{} + ln_ten[0], -g) + (r0.hi * ln_ten[1] + r_lo * ln_ten[0]);
    const Lanes g2 = g * g, g2_rest = Ops::fma(g, g, -g2);
    Lanes poly = Lanes{} + series[0];
    for (int i = 1; i < 7; ++i) poly = Ops::fma(poly, g, Lanes{} + series[i]);
    const Lanes half_g2 = g2 * 0.5;
    // e^g - 1 - g.hi - g^2/2 rounded: g.lo, the square's rest and its g.lo part, g^3 P.
    const Lanes small = g_lo + (Ops::fma(g2_rest, Lanes{} + 0.5, g * g_lo) + (g2 * g) * poly);
    const Lanes t_hi = Ops::sixteenth(shifted, sixteenths_hi);
    const Lanes t_lo = Ops::sixteenth(shifted, sixteenths_lo);
    const Lanes a = t_hi * g, a_rest = Ops::fma(t_hi, g, -a);
    const Lanes b = t_hi * half_g2, b_rest = Ops::fma(t_hi, half_g2, -b);
    const Sum<Lanes> s1 = fast_two_sum(t_hi, a);
    const Sum<Lanes> s2 = fast_two_sum(s1.hi, b);
    const Lanes rest = (s1.lo + s2.lo) + ((a_rest + b_rest) + Ops::fma(t_hi, small, t_lo * (1.0 + (g + half_g2))));
    const Sum<Lanes> v = fast_two_sum(s2.hi, rest);
    const Lanes error = magnitude_of(v.hi) * 0x1p-66;
    served = (Lanes)((magnitude_of(x) <= 307.0) & (v.hi + (v.lo + error) == v.hi + (v.lo - error)));
    // shifted and integer_shifter share their exponent: the difference of
    // their bits is n, whose exponent part m = (n - j) / 16 takes the field
    // (n - j) 2^48. Lanes not served count 0 steps, so that no sum leaves 64 bits.
    const Words steps = ((Words)shifted - static_cast<int64_t>(0x4338000000000000)) & (Words)served;
    const Words twos_field = (steps - (steps & 15)) * (int64_t{1} << 48);
    return v.hi * (Lanes)(twos_field + (int64_t{1023} << 52));
}

}  // namespace
}  // namespace kelvra::math
