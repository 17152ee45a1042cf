#pragma once
#include <cstdint>

namespace kelvra::bench {

// Plain loops that compute the same samples as sinewave and data, with the
// same operations in the same order and a bare cast for the conversion: what
// exact output costs at the least.
void sinewave_floor(int32_t samplerate, int32_t count, int16_t* buffer, double frequency,
                    double amplitude, double phase);
void data_floor(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                const float* params, int16_t* buffer);

}  // namespace kelvra::bench
