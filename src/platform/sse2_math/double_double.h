#pragma once

// Unevaluated sums of two doubles, hi + lo with |lo| at most half an ulp of
// hi: about 106 bits from plain double arithmetic. Every step relies on each
// operation rounding to double on its own (SSE2, no fused multiply-add).
namespace kelvra::math {

struct DoubleDouble {
    double hi, lo;
};

// a + b exactly, when |a| >= |b| or a is zero.
inline DoubleDouble fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a + b exactly, for any order of magnitude.
inline DoubleDouble two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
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
// by 2^-8 still rounds away when lo is that far from half an ulp of hi.
inline bool rounds_alike_within_2_63(DoubleDouble v) { return v.hi == v.hi + v.lo * (1.0 + 0x1p-8); }

}  // namespace kelvra::math
