/*
 * Out-of-line sine, base-ten power and base-ten logarithm, each forwarded to the C++ library.
 */
#include <cmath>

#include "../../synth/math_functions.h"

namespace kelvra::math {

double sine(double x) { return std::sin(x); }

double power_of_ten(double x) { return std::pow(10.0, x); }

double log_base_ten(double x) { return std::log10(x); }

}  // namespace kelvra::math
