#pragma once

// Every result here is exact only if each operation rounds on its own, to
// nearest: a fast-math build would regroup and contract it into wrong bits.
#ifdef __FAST_MATH__
#error "the correctly rounded math cannot be built with -ffast-math"
#endif

// Unevaluated sums of two doubles, hi + lo with |lo| at most half an ulp of
// hi: about 106 bits from plain double arithmetic. Every step relies on each
// operation rounding to double on its own (SSE2, no fused multiply-add).
// The sums that the quick sine takes also come in vector lanes
// (lane_samples.h), each lane rounding as a double does.
namespace kelvra::math {

template <class Number>
struct Sum {
    Number hi, lo;
};

using DoubleDouble = Sum<double>;

namespace {  // internal linkage: each instruction-set level keeps its own copy

// a + b exactly, when |a| >= |b| or a is zero.
template <class Number>
inline Sum<Number> fast_two_sum(Number a, Number b) {
    const Number s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly, for any order of magnitude.
template <class Number>
inline Sum<Number> two_sum(Number a, Number b) {
    const Number s = a + b;
    const Number bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// a * b exactly (Dekker's product), for |a|, |b| below 2^995.
inline DoubleDouble two_product(double a, double b) {
    constexpr double splitter = 134217729.0;  // 2^27 + 1
    const double p = a * b;
    const double ta = splitter * a, tb = splitter * b;
    const double ah = ta - (ta - a), bh = tb - (tb - b);
    const double al = a - ah, bl = b - bh;
    return {p, ((ah * bh - p) + ah * bl + al * bh) + al * bl};
}

inline DoubleDouble add(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble s = two_sum(a.hi, b.hi);
    const DoubleDouble t = two_sum(a.lo, b.lo);
    const DoubleDouble u = fast_two_sum(s.hi, s.lo + t.hi);
    return fast_two_sum(u.hi, u.lo + t.lo);
}

inline DoubleDouble multiply(DoubleDouble a, DoubleDouble b) {
    const DoubleDouble p = two_product(a.hi, b.hi);
    return fast_two_sum(p.hi, p.lo + (a.hi * b.lo + a.lo * b.hi));
}

inline DoubleDouble negate(DoubleDouble a) { return {-a.hi, -a.lo}; }

// True when every value within error of hi + lo rounds to the same double
// as hi + lo: then hi, the rounded sum, is the correctly rounded result.
inline bool rounds_alike(DoubleDouble v, double error) { return v.hi + (v.lo + error) == v.hi + (v.lo - error); }

// The same for a relative error below 2^-63, in two operations: lo enlarged
// by 2^-8 still rounds away when lo is that far from half an ulp of hi. For
// lanes, a mask of the lanes that round alike.
template <class Number>
inline auto rounds_alike_within_2_63(Sum<Number> v) {
    return v.hi == v.hi + v.lo * (1.0 + 0x1p-8);
}

}  // namespace

}  // namespace kelvra::math
