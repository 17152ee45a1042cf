#pragma once
#include <cmath>
#include <cstdint>

// The signals' arithmetic on Linux: the C++ library's transcendental
// functions, whose output is the reference, and whole numbers by 64-bit
// conversion, one instruction each on a 64-bit system. The DLL has its own
// (src/platform/sse2_math); CMake puts one of the two folders on the path.
namespace kelvra::math {

inline double sine(double x) { return std::sin(x); }

struct SinePair {
    double first, second;
};

// Two sines, for loops that ask for them in pairs.
inline SinePair sine_pair(double first, double second) { return {std::sin(first), std::sin(second)}; }

// store(i, sin(argument(i))) for every i below count, in order.
template <class Argument, class Store>
inline void store_sines(int32_t count, Argument argument, Store store) {
    for (int32_t i = 0; i < count; ++i) store(i, std::sin(argument(i)));
}

// 10^x.
inline double power_of_ten(double x) { return std::pow(10.0, x); }

inline double log_base_ten(double x) { return std::log10(x); }

// x rounded toward zero, for |x| < 2^63.
inline double whole_part(double x) { return static_cast<double>(static_cast<int64_t>(x)); }

// Calls loop(whole_part) with a whole_part fit for every x a loop takes
// between first and last: here the one conversion fits them all.
template <class Loop>
inline void with_whole_part_between(double, double, Loop&& loop) {
    loop([](double x) { return whole_part(x); });
}

// The low 16 bits of value rounded toward zero, for |value| < 2^63.
inline int16_t low_16_bits_of_whole_part(double value) {
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(static_cast<int64_t>(value))));
}

// The same for any value, 0 where it is not a number, is infinite or
// truncates outside the 64-bit range.
inline int16_t sample_of(double value) {
    constexpr double two63 = 9223372036854775808.0;
    if (!(value >= -two63 && value < two63)) return 0;
    return low_16_bits_of_whole_part(value);
}

}  // namespace kelvra::math
