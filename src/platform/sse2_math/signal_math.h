#pragma once

// The signals' arithmetic in the DLL: its own sine, power of ten and base-10
// logarithm, correctly rounded, so that their last bit comes neither from
// the x87 unit nor from whichever msvcrt.dll the system has, and whole
// numbers without 64-bit integer conversions. The Linux library has its own
// (src/platform/standard_math); CMake puts one of the two folders on the path.
#include "power_of_ten.h"
#include "sine.h"
#include "sine_pair.h"
#include "whole_numbers.h"

namespace kelvra::math {

double log_base_ten(double x);

}  // namespace kelvra::math
