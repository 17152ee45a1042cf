#pragma once
#include <cstdint>

namespace kelvra::synth {

// The library's own linear congruential generator, one state per thread,
// starting from 1 on every new thread and never reseeded. A call takes the
// thread's generator, draws, and keeps it for the thread's next call.
class NoiseGenerator {
public:
    // The calling thread's generator, where its last draw left it.
    static NoiseGenerator for_this_thread();

    // Leaves this state to the calling thread's next for_this_thread().
    void keep_for_this_thread() const;

    // One draw: a whole number from 0 to 32767.
    uint32_t draw() {
        state_ = state_ * 214013u + 2531011u;
        return (state_ >> 16) & 0x7FFFu;
    }

private:
    explicit NoiseGenerator(uint32_t state) : state_(state) {}

    uint32_t state_;
};

}  // namespace kelvra::synth
