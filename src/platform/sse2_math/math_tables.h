#pragma once
#include <cstdint>

#include "double_double.h"

// Constants and tables of the library's own sine, power of ten and base-10
// logarithm, each rounded from a multiple-precision value by
// tools/make_math_tables.c.
namespace kelvra::math::tables {

// A double in three parts: head + rest is the double nearest the value,
// the head has 26 significant bits, so that its product with another number
// of 26 bits is exact, and the tail is what the double leaves over.
struct ThreeParts {
    double head, rest, tail;
};

// The sine and cosine of a whole number of steps of pi/256, and the cosine
// again as a head of 26 significant bits and the rest.
struct SineStep {
    DoubleDouble sine, cosine;
    double cosine_head, cosine_rest;
};

// 2^(j/512), and the same times ln 10 as a head of 26 significant bits and
// the rest.
struct PowerStep {
    ThreeParts power;
    double ln_ten_head, ln_ten_rest;
};

// pi/256 in pieces: a whole number of steps below 2^31 times each of the
// first two near pieces is exact, below 2^36 each of the first three far ones.
extern const double near_step_pieces[3];
extern const double far_step_pieces[4];
// log10(2)/512 in two pieces: a whole number below 2^20 times the first is exact.
extern const double power_step_pieces[2];
extern const DoubleDouble power_steps_per_decade;  // 512 log2(10)
extern const DoubleDouble ln_ten;
extern const DoubleDouble sine_step;         // pi/256
extern const DoubleDouble steps_per_radian;  // 256/pi
extern const DoubleDouble ln_two;
extern const DoubleDouble log2_ten;
extern const DoubleDouble inverse_ln_ten;
// 1/n! for n = 0..15.
extern const DoubleDouble inverse_factorials[16];
// 2/pi in binary, 32 digits to a word, most significant first: enough for
// the reduction of the largest double.
extern const uint32_t two_over_pi_bits[40];
// j = 0..511 steps of pi/256: the full turn.
extern const SineStep sine_steps[512];
// j = 0..511.
extern const PowerStep powers_of_two[512];

}  // namespace kelvra::math::tables
