#pragma once

// The transcendental functions the signals are made of. Each build links the
// definitions of its system's folder under src/platform/: the Linux library
// takes the C++ library's, whose output is the reference; the DLL carries
// its own (sse2_math), correctly rounded, so that its last bit comes neither
// from the x87 unit nor from whichever msvcrt.dll the system has.
namespace kelvra::math {

double sine(double x);
// 10^x.
double power_of_ten(double x);
double log_base_ten(double x);

}  // namespace kelvra::math
