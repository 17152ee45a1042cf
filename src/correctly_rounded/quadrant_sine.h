#pragma once
#include "lane_samples.h"

// The sine kernel of the levels with fused multiply-add (four and eight
// lanes), with no table: included by their units after lane_samples.h,
// whose kernel_sine each specializes with it, at internal linkage.
//
// Kernel. x = k pi/2 + r, k the nearest whole number to |x| 2/pi as the
// shift rounds it (|r| <= pi/4 + 2^-22 < 0.786 below far_reduction_limit);
//     r1 = fma(-k, P1, |x|)   exact: |x| and k P1 are whole multiples of
//                             2^-52 (of 2^-53 below 1, and k = 0 below
//                             1/2), and |r1| < 1,
//     r2 = fma(-k, P2, r1),   r = fma(-k, P3, r2),
// P1 + P2 + P3 = pi/2 to 2^-164. The two roundings and the rest of pi/2 put
// r within 2^-52 |r| + 2^-130 of x - k pi/2 (k < 2^29, |k P3| < 2^-80).
// By the quadrant k mod 4, sin |x| = +-sin r or +-cos r, taken as
//     v = fma(a z, P(z), a),  z = r^2,  a = r for sin, 1 for cos,
// P the Taylor polynomials of (sin r / r - 1) / z to 1/17! and of
// (cos r - 1) / z to 1/16!, degree 7 in z, by Horner's rule in fused
// steps: their remainders are below 2^-58 |v| on |r| < 0.786.
// Bound. |v - sin|x|| < |v| 2^-50 + 2^-100: the final rounding 2^-53 |v|;
// z, a z and the eight Horner steps at most 6 2^-53 of |a z P|, which is
// below 0.31 |a| <= 0.45 |v| (cos r >= 0.7, sin r >= 0.9 r); the
// coefficients' own roundings 2^-53 of each term; r's error through a
// derivative of at most 1, 2^-52 |r| <= 2^-51.8 |v| and 2^-130. The lanes
// state the table kernel's |v| 2^-48 + 2^-72, with a factor 4 to spare, so
// that one guard and one accuracy check serve every level.
// Peaks. In an odd quadrant with |r| < 2^-27, z <= 2^-54 and |z P| is about
// 2^-55, so v = fma(z, P, 1) rounds to 1 exactly (the midpoint below 1 is
// 1 - 2^-54), and so does the sine: cos of the exact remainder, within
// 2^-27 + 2^-79 of 0, is above 1 - 2^-54.9. The bound stated there is 0.
namespace kelvra::math {
namespace {

namespace quadrant_detail {

constexpr double two_over_pi = 0x1.45f306dc9c883p-1;
constexpr double half_pi[3] = {0x1.921fb54442d18p+0, 0x1.1a62633145c07p-54, -0x1.f1976b7ed8fbcp-110};

// P(z) for the sine (sin_terms) and the cosine (cos_terms), highest first:
// the signed inverse factorials 1/17!, -1/15!, ... and 1/16!, -1/14!, ...
constexpr double sin_terms[8] = {0x1.952c77030ad4ap-49,  -0x1.ae7f3e733b81fp-41, 0x1.6124613a86d09p-33,
                                 -0x1.ae64567f544e4p-26, 0x1.71de3a556c734p-19,  -0x1.a01a01a01a01ap-13,
                                 0x1.1111111111111p-7,   -0x1.5555555555555p-3};
constexpr double cos_terms[8] = {0x1.ae7f3e733b81fp-45,  -0x1.93974a8c07c9dp-37, 0x1.1eed8eff8d898p-29,
                                 -0x1.27e4fb7789f5cp-22, 0x1.a01a01a01a01ap-16,  -0x1.6c16c16c16c17p-10,
                                 0x1.5555555555555p-5,   -0x1p-1};

}  // namespace quadrant_detail

// Fused gives fma(a, b, c) = a b + c rounded once, for Lanes.
template <class Fused, class Lanes>
[[gnu::always_inline]] inline KernelSine<Lanes> quadrant_sine(Lanes x) {
    using namespace quadrant_detail;
    using Words = decltype(x < x);
    const Lanes size = magnitude_of(x);
    const Lanes shifted = Fused::fma(size, Lanes{} + two_over_pi, Lanes{} + integer_shifter);
    const Lanes k = shifted - integer_shifter;
    const Lanes r1 = Fused::fma(-k, Lanes{} + half_pi[0], size);
    const Lanes r = Fused::fma(-k, Lanes{} + half_pi[2], Fused::fma(-k, Lanes{} + half_pi[1], r1));
    const Words quadrant = (Words)shifted & 3;
    const Words odd = (quadrant & 1) != 0;
    const Lanes z = r * r;
    Lanes p = odd ? Lanes{} + cos_terms[0] : Lanes{} + sin_terms[0];
    for (int i = 1; i < 8; ++i) p = Fused::fma(p, z, odd ? Lanes{} + cos_terms[i] : Lanes{} + sin_terms[i]);
    const Lanes a = odd ? Lanes{} + 1.0 : r;
    const Lanes v = Fused::fma(a * z, p, a);
    // Quadrants 2 and 3 negate (the quadrant's second bit moved to the sign's
    // place); so does a negative x.
    const Lanes sign = (Lanes)(((quadrant & 2) << 62) ^ (Words)sign_of(x));
    const Words peak = odd & (magnitude_of(r) < 0x1p-27);
    const Lanes bound = magnitude_of(v) * 0x1p-48 + 0x1p-72;
    return {with_sign(v, sign), (Lanes)((Words)bound & ~peak), lanes_where(size < far_reduction_limit, size)};
}

}  // namespace
}  // namespace kelvra::math
