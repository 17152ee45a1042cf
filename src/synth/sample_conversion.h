#pragma once
#include <cmath>
#include <cstdint>

// Conversions to whole numbers in double arithmetic alone where the value
// allows: on 32-bit x86 no SSE2 instruction converts to or from 64-bit
// integers, and the x87 way costs a control-word change each time.
namespace kelvra::synth {

// x rounded toward zero, exactly, for any finite x; zero comes out as +0.
inline double whole_part(double x) {
    constexpr double two52 = 4503599627370496.0;
    const double size = std::fabs(x);
    if (!(size < two52)) return x;  // already whole
    double whole = (size + two52) - two52;  // the nearest whole number
    whole -= whole > size ? 1.0 : 0.0;
    return std::copysign(whole, x) + 0.0;
}

// The low 16 bits of a whole number below 2^52 in magnitude, as a sample.
inline int16_t low_16_bits(double whole) {
    if (whole > -2147483648.0 && whole < 2147483648.0)
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(whole)));
    // The remainder by 2^16, from the whole number of 2^16s below it: every step is exact.
    const double wraps_or_less = whole_part(whole * 0x1p-16);
    const double wraps = wraps_or_less - (wraps_or_less * 65536.0 > whole ? 1.0 : 0.0);
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(whole - wraps * 65536.0)));
}

// Truncates toward zero to 64 bits and keeps the low 16: no rounding, no
// clipping, so 40000 stores as -25536. Values that are not a number, are
// infinite or truncate outside the 64-bit range store 0.
inline int16_t to_sample(double value) {
    constexpr double two63 = 9223372036854775808.0;
    if (value > -2147483648.0 && value < 2147483648.0)
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(value)));
    if (!(value >= -two63 && value < two63)) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

// The same conversion for a value already known to lie within 2^52: no
// checks, for loops that have proved the bound.
inline int16_t to_sample_in_range(double value) { return low_16_bits(whole_part(value)); }

}  // namespace kelvra::synth
