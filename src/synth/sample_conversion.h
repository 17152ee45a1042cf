#pragma once
#include <cstdint>

#include "signal_math.h"

namespace kelvra::synth {

// Truncates toward zero to 64 bits and keeps the low 16: no rounding, no
// clipping, so 40000 stores as -25536. Values that are not a number, are
// infinite or truncate outside the 64-bit range store 0.
inline int16_t to_sample(double value) { return math::sample_of(value); }

// The same conversion for a value already known to be finite and to truncate
// inside the 64-bit range: no checks, for loops that have proved the bound.
inline int16_t to_sample_in_range(double value) { return math::low_16_bits_of_whole_part(value); }

}  // namespace kelvra::synth
