#pragma once

// The signals' arithmetic in every build: the library's own sine, power of
// ten and base-10 logarithm, correctly rounded, so that no sample's last bit
// comes from the x87 unit, the C library or the CPU it runs on, and whole
// numbers without 64-bit integer conversions where the target has none.
#include "power_of_ten.h"
#include "sine.h"
#include "sine_samples.h"
#include "whole_numbers.h"

namespace kelvra::math {

double log_base_ten(double x);

}  // namespace kelvra::math
