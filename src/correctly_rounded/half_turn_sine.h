#pragma once
#include "lane_samples.h"

// The sine kernel of the levels with fused multiply-add (four and eight
// lanes), with no table and no choice of polynomial per lane: included by
// their units after lane_samples.h, whose kernel_sine each specializes with
// it, at internal linkage.
//
// Kernel. x = n pi + r, n the whole number nearest |x| / pi as the shift
// rounds it (|r| <= pi/2 + 2^-23 < 1.5709 below far_reduction_limit);
//     r1 = fma(-n, P1, |x|)   exact: |x| and n P1 are whole multiples of
//                             2^-51 (of 2^-52 below 2, and n = 0 below
//                             1), and |r1| < 2,
//     r2 = fma(-n, P2, r1),   r = fma(-n, P3, r2),
// P1 + P2 + P3 = pi to 2^-162. The two roundings and the rest of pi put r
// within 2^-52 |r| + 2^-130 of x - n pi (n < 2^28, |n P3| < 2^-80).
// sin |x| = (-1)^n sin r, taken as
//     v = fma(r z, P(z), r),  z = r^2,
// P the Taylor polynomial of (sin r / r - 1) / z to 1/19!, degree 8 in z,
// by Estrin's scheme in fused steps (pairs of terms, joined by z^2, z^4 and
// z^8: four steps deep where Horner's rule takes eight, so that the lanes'
// chains overlap): one polynomial for every lane.
// Bound. |v - sin|x|| < |v| 2^-49.4 + 2^-130 on |r| < 1.5709, where
// sin r >= 0.6365 |r|: the series' remainder |r|^21/21! < 2^-51.7 |sin r|;
// the coefficients' own roundings 2^-53 of each term, whose sizes add to
// sinh r - r < 2^-0.4 |sin r|; the term of z^i in r z P passes at most 6, 7,
// 9, 10, 13, 14, 16, 17, 18 roundings for i = 0..8 (of z, of its powers, of
// the fused steps and of r z), at most 2^-50.8 |sin r| in all; the final
// rounding 2^-53 |v|; r's error through a derivative of at most 1,
// 2^-52 |r| < 2^-51.3 |sin r|, and 2^-130 (each share is largest at the
// largest |r|). The lanes state the table kernel's |v| 2^-48 + 2^-72, with a
// factor 2.7 to spare, so that one guard and one accuracy check serve every
// level.
// Peaks. Where |pi/2 - |r|| < 2^-27 (the difference with pi/2 rounded to a
// double, 2^-54 from it), x lies within 2^-27 + 2^-51 of an odd multiple of
// pi/2, and |sin x| is above 1 - 2^-54.9, over the midpoint 1 - 2^-54 below
// 1: the correctly rounded sine is +-1, which the lane takes, with bound 0.
namespace kelvra::math {
namespace {

namespace half_turn_detail {

constexpr double inverse_pi = 0x1.45f306dc9c883p-2;
constexpr double pi_pieces[3] = {0x1.921fb54442d18p+1, 0x1.1a62633145c07p-53, -0x1.f1976b7ed8fbcp-109};
constexpr double half_pi = 0x1.921fb54442d18p+0;

// P(z) = sum of terms[i] z^i: the signed inverse factorials -1/3!, 1/5!, ..., -1/19!.
constexpr double terms[9] = {-0x1.5555555555555p-3, 0x1.1111111111111p-7,  -0x1.a01a01a01a01ap-13,
                             0x1.71de3a556c734p-19, -0x1.ae64567f544e4p-26, 0x1.6124613a86d09p-33,
                             -0x1.ae7f3e733b81fp-41, 0x1.952c77030ad4ap-49, -0x1.2f49b46814157p-57};

}  // namespace half_turn_detail

// Fused gives fma(a, b, c) = a b + c rounded once, for Lanes.
template <class Fused, class Lanes>
[[gnu::always_inline]] inline KernelSine<Lanes> half_turn_sine(Lanes x) {
    using namespace half_turn_detail;
    using Words = decltype(x < x);
    const Lanes size = magnitude_of(x);
    const Lanes shifted = Fused::fma(size, Lanes{} + inverse_pi, Lanes{} + integer_shifter);
    const Lanes n = shifted - integer_shifter;
    // n (-P) is -n P exactly: the negated pieces spare negating n.
    const Lanes r1 = Fused::fma(n, Lanes{} - pi_pieces[0], size);
    const Lanes r = Fused::fma(n, Lanes{} - pi_pieces[2], Fused::fma(n, Lanes{} - pi_pieces[1], r1));
    const Lanes z = r * r;
    const Lanes z2 = z * z, z4 = z2 * z2, z8 = z4 * z4;
    const Lanes q01 = Fused::fma(Lanes{} + terms[1], z, Lanes{} + terms[0]);
    const Lanes q23 = Fused::fma(Lanes{} + terms[3], z, Lanes{} + terms[2]);
    const Lanes q45 = Fused::fma(Lanes{} + terms[5], z, Lanes{} + terms[4]);
    const Lanes q67 = Fused::fma(Lanes{} + terms[7], z, Lanes{} + terms[6]);
    const Lanes q03 = Fused::fma(q23, z2, q01), q47 = Fused::fma(q67, z2, q45);
    const Lanes p = Fused::fma(Lanes{} + terms[8], z8, Fused::fma(q47, z4, q03));
    const Words peak = magnitude_of(half_pi - magnitude_of(r)) < 0x1p-27;
    // At a peak, 1 with r's sign.
    const Lanes v = peak ? (Lanes)((Words)sign_of(r) | (Words)(Lanes{} + 1.0)) : Fused::fma(r * z, p, r);
    // An odd n negates (its low bit moved to the sign's place); so does a negative x.
    const Lanes sign = (Lanes)(((Words)shifted << 63) ^ (Words)sign_of(x));
    const Lanes bound = magnitude_of(v) * 0x1p-48 + 0x1p-72;
    return {with_sign(v, sign), (Lanes)((Words)bound & ~peak), lanes_where(size < far_reduction_limit, size)};
}

}  // namespace
}  // namespace kelvra::math
