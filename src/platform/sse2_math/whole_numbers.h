#pragma once
#include <cmath>
#include <cstdint>

// Whole numbers in double arithmetic and 32-bit conversions: on 32-bit x86 no
// SSE2 instruction converts to or from 64-bit integers, and the x87 way costs
// a control-word change each time. Every step is exact.
namespace kelvra::math {

// x rounded toward zero, for any finite x; zero comes out as +0.
inline double whole_part(double x) {
    const double size = std::fabs(x);
    if (size < 2147483648.0) return static_cast<double>(static_cast<int32_t>(x));
    if (!(size < 0x1p52)) return x;  // already whole
    // Whole multiples of 2^31 first, then the rest, which a 32-bit conversion truncates.
    const double wraps = static_cast<double>(static_cast<int32_t>(x * 0x1p-31)) * 0x1p31;
    return wraps + static_cast<double>(static_cast<int32_t>(x - wraps));
}

// The low 16 bits of value rounded toward zero, for |value| < 2^63: whole
// multiples of 2^32, then of 2^31, are taken off, which leaves the low bits
// alone and a remainder that a 32-bit conversion truncates.
inline int16_t low_16_bits_of_whole_part(double value) {
    if (!(value > -2147483648.0 && value < 2147483648.0)) {
        value -= static_cast<double>(static_cast<int32_t>(value * 0x1p-32)) * 0x1p32;
        value -= static_cast<double>(static_cast<int32_t>(value * 0x1p-31)) * 0x1p31;
    }
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int32_t>(value)));
}

}  // namespace kelvra::math
