#pragma once
#include <cmath>
#include <cstdint>

// Conversions to whole numbers in double arithmetic alone where the value
// allows: on 32-bit x86 no SSE2 instruction converts to or from 64-bit
// integers, and the x87 way costs a control-word change each time.
namespace kelvra::synth {

// The low 16 bits of value truncated toward zero, for |value| < 2^62: the
// whole multiples of 2^31 are taken off first, which leaves the low bits
// alone and a remainder a 32-bit conversion truncates. Every step is exact.
inline int16_t low_16_bits_of_whole_part(double value) {
    const double wraps = static_cast<double>(static_cast<int32_t>(value * 0x1p-31)) * 0x1p31;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(value - wraps)));
}

// x rounded toward zero, exactly, for any finite x; zero comes out as +0.
inline double whole_part(double x) {
    if (!(std::fabs(x) < 0x1p52)) return x;  // already whole
    const double wraps = static_cast<double>(static_cast<int32_t>(x * 0x1p-31)) * 0x1p31;
    return wraps + static_cast<double>(static_cast<int32_t>(x - wraps));
}

// Truncates toward zero to 64 bits and keeps the low 16: no rounding, no
// clipping, so 40000 stores as -25536. Values that are not a number, are
// infinite or truncate outside the 64-bit range store 0.
inline int16_t to_sample(double value) {
    constexpr double two63 = 9223372036854775808.0;
    if (value > -2147483648.0 && value < 2147483648.0)
        return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(value)));
    if (value > -0x1p62 && value < 0x1p62) return low_16_bits_of_whole_part(value);
    if (!(value >= -two63 && value < two63)) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

// The same conversion for a value already known to lie within 2^62: no
// checks, for loops that have proved the bound.
inline int16_t to_sample_in_range(double value) { return low_16_bits_of_whole_part(value); }

}  // namespace kelvra::synth
