#pragma once
#include <cstdint>

namespace kelvra::synth {

// The full turn is taken from the arctangent, as the generated tones expect.
double two_pi();

// The double nearest to 1/360: degrees to fractions of a turn.
constexpr double turns_per_degree = 0.002777777777777778;

void sine_tone(int32_t samplerate, int32_t count, int16_t* buffer, double frequency,
               double amplitude, double phase);

void test_signal(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                 const float* params, int16_t* buffer);

}  // namespace kelvra::synth
