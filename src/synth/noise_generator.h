#pragma once
#include <cstdint>

namespace kelvra::synth {

// The library's own linear congruential generator, one state per thread,
// starting from 1 on every new thread and never reseeded.
class NoiseGenerator {
public:
    static NoiseGenerator& for_this_thread();

    // One draw: a whole number from 0 to 32767.
    uint32_t draw() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & 0x7FFFu;
    }

private:
    uint32_t state_ = 1;
};

}  // namespace kelvra::synth
