#pragma once
#include <cstdint>

#include "double_double.h"

// Constants and tables of the library's own sine, power of ten and base-10
// logarithm, each rounded from a multiple-precision value by
// tools/make_math_tables.c.
namespace kelvra::math::tables {

// pi/512 as three pieces of 17 significant bits and a last of 53: a whole
// number of steps below 2^36 times each of the first three is exact.
extern const double step_pieces[4];
extern const DoubleDouble sine_step;         // pi/512
extern const DoubleDouble steps_per_radian;  // 512/pi
extern const DoubleDouble ln_two;
extern const DoubleDouble log2_ten;
extern const DoubleDouble inverse_ln_ten;
// 1/n! for n = 0..15.
extern const DoubleDouble inverse_factorials[16];
// 2/pi in binary, 32 digits to a word, most significant first: enough for
// the reduction of the largest double.
extern const uint32_t two_over_pi_bits[40];
// sin(j pi/512), j = 0..1023; the cosine is the entry 256 further on.
extern const DoubleDouble sines[1024];
// 2^(j/128), j = 0..127.
extern const DoubleDouble powers_of_two[128];

}  // namespace kelvra::math::tables
