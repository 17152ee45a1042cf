#pragma once
#include <cstdint>

#include "double_double.h"
#include "math_constants.h"

// Tables of the library's own sine, power of ten and base-10 logarithm, each
// value rounded from a multiple-precision value by tools/make_math_tables.c,
// which writes the constants (math_constants.h) too.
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

// j = 0..511 steps of pi/256: the full turn.
extern const SineStep sine_steps[512];
// j = 0..511.
extern const PowerStep powers_of_two[512];

}  // namespace kelvra::math::tables
