#pragma once
#include <cstdint>

#include "sine_samples.h"

// The sine-based loops in blocks: each block's arguments, in their own
// order of operations, then its samples, decided several lanes at a time.
namespace kelvra::synth {

constexpr int32_t sine_block = 512;

// buffer[i] = the sample of amplitude * sin(argument(i)), for i below count.
template <class Argument>
void store_sine_samples(int32_t count, double amplitude, int16_t* buffer, Argument argument) {
    double x[sine_block];
    for (int32_t i = 0; i < count; i += sine_block) {
        const int32_t n = count - i < sine_block ? count - i : sine_block;
        for (int32_t j = 0; j < n; ++j) x[j] = argument(i + j);
        math::store_sine_samples(x, n, amplitude, buffer + i);
    }
}

}  // namespace kelvra::synth
