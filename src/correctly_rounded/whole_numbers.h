#pragma once
#include <emmintrin.h>

#include <cmath>
#include <cstdint>

// Whole numbers of doubles. The 64-bit DLL converts to 64-bit integers, one
// instruction each. On 32-bit x86 no SSE2 instruction converts to or from
// 64-bit integers, and the x87 way costs a control-word change each time:
// there a 32-bit conversion serves where the value fits, and exact double
// arithmetic elsewhere. Both give the 64-bit conversion's results.
namespace kelvra::math {
namespace whole_detail {

namespace {  // internal linkage: each instruction-set level keeps its own copy

constexpr bool has_64_bit_conversions = sizeof(void*) == 8;

// x rounded toward zero, for 0 <= x < 2^52 and for -0: the nearest whole
// number, less one where that lies above x (asked as x < whole, whose mask
// lands in the low lane without a shuffle).
inline double whole_part_of_non_negative(double x) {
    const __m128d value = _mm_set_sd(x);
    const __m128d two52 = _mm_set_sd(0x1p52);
    const __m128d whole = _mm_sub_sd(_mm_add_sd(value, two52), two52);
    return _mm_cvtsd_f64(_mm_sub_sd(whole, _mm_and_pd(_mm_cmplt_sd(value, whole), _mm_set_sd(1.0))));
}

// The mirror image, for -2^52 < x <= 0.
inline double whole_part_of_non_positive(double x) {
    const __m128d value = _mm_set_sd(x);
    const __m128d two52 = _mm_set_sd(0x1p52);
    const __m128d whole = _mm_add_sd(_mm_sub_sd(value, two52), two52);
    return _mm_cvtsd_f64(_mm_add_sd(whole, _mm_and_pd(_mm_cmplt_sd(whole, value), _mm_set_sd(1.0))));
}

// x rounded toward zero, for 2^31 <= |x| and for -2^31 itself. The sign
// picks one of two mirrored paths (a loop's whole numbers rarely change
// sign), which keeps the sign's masks off the chain of dependent steps.
inline double whole_part_past_32_bits(double x) {
    if (x > 0.0) {
        if (!(x < 0x1p52)) return x;  // already whole
        return whole_part_of_non_negative(x);
    }
    if (!(x > -0x1p52)) return x;  // already whole
    return whole_part_of_non_positive(x);
}

// The low 16 bits of value rounded toward zero, for 2^31 <= |value| < 2^63
// and for -2^31: whole multiples of 2^32, then of 2^31, are taken off, which
// leaves the low bits alone and a remainder a 32-bit conversion truncates.
inline int16_t low_16_bits_past_32_bits(double value) {
    value -= static_cast<double>(static_cast<int32_t>(value * 0x1p-32)) * 0x1p32;
    value -= static_cast<double>(static_cast<int32_t>(value * 0x1p-31)) * 0x1p31;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(value)));
}

// x truncated to 32 bits, or INT32_MIN where it does not fit: one
// instruction, whose out-of-range answer takes the place of two comparisons.
// It is written out as the instruction itself: the compiler folds the
// intrinsic of a constant that does not fit to a saturated INT32_MAX.
inline int32_t truncated_or_int32_min(double x) {
    int32_t w;
    asm("cvttsd2si %1, %0" : "=r"(w) : "xm"(x));
    return w;
}

}  // namespace

}  // namespace whole_detail

namespace {  // internal linkage: each instruction-set level keeps its own copy

// x rounded toward zero, for |x| < 2^63; zero comes out as +0.
inline double whole_part(double x) {
    if constexpr (whole_detail::has_64_bit_conversions) return static_cast<double>(static_cast<int64_t>(x));
    const int32_t w = whole_detail::truncated_or_int32_min(x);
    if (__builtin_expect(w == INT32_MIN, 0)) return whole_detail::whole_part_past_32_bits(x);
    return static_cast<double>(w);
}

// Calls loop(whole_part) with a whole_part fit for every x a loop takes
// between first and last, rising or falling all the way. Where the values
// pass 2^31 yet stay of one sign and within 2^52, the 32-bit path would fail
// on most of them before the wide one: that one alone serves the call.
template <class Loop>
inline void with_whole_part_between(double first, double last, Loop&& loop) {
    constexpr double two31 = 0x1p31, two52 = 0x1p52;
    if constexpr (!whole_detail::has_64_bit_conversions) {
        const double widest = std::fmax(std::fabs(first), std::fabs(last));
        if (widest >= two31 && widest < two52) {
            if (first >= 0.0 && last >= 0.0) return loop([](double x) { return whole_detail::whole_part_of_non_negative(x); });
            if (first <= 0.0 && last <= 0.0) return loop([](double x) { return whole_detail::whole_part_of_non_positive(x); });
        }
    }
    loop([](double x) { return whole_part(x); });
}

// The low 16 bits of value rounded toward zero, for |value| < 2^63.
inline int16_t low_16_bits_of_whole_part(double value) {
    if constexpr (whole_detail::has_64_bit_conversions)
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
    const int32_t w = whole_detail::truncated_or_int32_min(value);
    if (__builtin_expect(w == INT32_MIN, 0)) return whole_detail::low_16_bits_past_32_bits(value);
    return static_cast<int16_t>(static_cast<uint16_t>(w));
}

// The same for any value, 0 where it is not a number, is infinite or
// truncates outside the 64-bit range. On 32-bit x86 the truncation that
// fits comes first: it proves the range, so that almost every sample takes
// one conversion and no comparison.
inline int16_t sample_of(double value) {
    constexpr double two63 = 9223372036854775808.0;
    if constexpr (whole_detail::has_64_bit_conversions) {
        if (!(value >= -two63 && value < two63)) return 0;
        return low_16_bits_of_whole_part(value);
    }
    const int32_t w = whole_detail::truncated_or_int32_min(value);
    if (__builtin_expect(w != INT32_MIN, 1)) return static_cast<int16_t>(static_cast<uint16_t>(w));
    if (!(value >= -two63 && value < two63)) return 0;
    return whole_detail::low_16_bits_past_32_bits(value);
}

}  // namespace

}  // namespace kelvra::math
