#pragma once
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace kelvra::math {

namespace {  // internal linkage: each instruction-set level keeps its own copy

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

// |x| and the sign of x, in SSE2 registers: the 32-bit compiler's std::fabs
// goes through the x87 unit and memory.
inline double magnitude(double x) { return _mm_cvtsd_f64(_mm_andnot_pd(_mm_set_sd(-0.0), _mm_set_sd(x))); }
inline double sign_bit(double x) { return _mm_cvtsd_f64(_mm_and_pd(_mm_set_sd(-0.0), _mm_set_sd(x))); }

// v with its sign bit flipped where sign (+0.0 or -0.0) has it set.
inline double flip_sign(double v, double sign) { return _mm_cvtsd_f64(_mm_xor_pd(_mm_set_sd(v), _mm_set_sd(sign))); }

// Adding it to a double below 2^51 in magnitude rounds that double to a
// whole number, which the low bits of the sum then hold in two's complement.
constexpr double integer_shifter = 0x1.8p52;

// The low 32 bits of a sum with integer_shifter.
inline uint32_t low_word(double shifted) {
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_castpd_si128(_mm_set_sd(shifted))));
}

// 2^e for a normal result, -1022 <= e <= 1023, built in an SSE2 register
// (a 64-bit shift on 32-bit x86 would take two registers and memory).
inline double power_of_two(int e) {
    return _mm_cvtsd_f64(_mm_castsi128_pd(_mm_slli_epi64(_mm_cvtsi32_si128(e + 1023), 52)));
}

}  // namespace

}  // namespace kelvra::math
