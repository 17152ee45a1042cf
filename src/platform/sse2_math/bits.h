#pragma once
#include <cstdint>
#include <cstring>

namespace kelvra::math {

inline uint64_t bits_of(double x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

inline double double_of(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Adding it to a double below 2^51 in magnitude rounds that double to a
// whole number, which the low bits of the sum then hold in two's complement.
constexpr double integer_shifter = 0x1.8p52;

// The low 32 bits of a sum with integer_shifter.
inline uint32_t low_word(double shifted) { return static_cast<uint32_t>(bits_of(shifted)); }

// 2^e for a normal result, -1022 <= e <= 1023.
inline double power_of_two(int e) { return double_of(static_cast<uint64_t>(e + 1023) << 52); }

}  // namespace kelvra::math
