#pragma once
#include <cstdint>

#include "bits.h"
#include "double_double.h"
#include "math_tables.h"

// An argument of the sine as a whole number of steps of pi/512 and what is
// left, |r| <= pi/1024 or a hair more.
namespace kelvra::math {

struct ReducedArgument {
    uint32_t steps;  // only its low ten bits matter: a full turn is 1024 steps
    DoubleDouble r;
    double error;  // bound on the error of r
};

// Below this the quick reduction's step count stays under 2^36.
constexpr double quick_reduction_limit = 0x1.8p28;

// For 0 <= x < quick_reduction_limit: pi/512 taken to 104 bits, with an
// error bound that grows with the count of steps.
inline ReducedArgument reduce_quickly(double x) {
    const double shifted = x * tables::steps_per_radian.hi + integer_shifter;
    const double k = shifted - integer_shifter;
    const double* piece = tables::step_pieces;
    // k times each of the first three pieces is exact, and so is x minus the first.
    const double t = x - k * piece[0];
    const DoubleDouble u = two_sum(t, -(k * piece[1]));
    const DoubleDouble v = two_sum(u.hi, -(k * piece[2]));
    return {low_word(shifted), two_sum(v.hi, (u.lo + v.lo) - k * piece[3]), k * 0x1p-112};
}

// For any finite x >= 2^-30: the steps from 256 binary digits of 2/pi at x's
// place, r to about 2^-104 of its size however close x comes to a step.
ReducedArgument reduce_accurately(double x);

}  // namespace kelvra::math
