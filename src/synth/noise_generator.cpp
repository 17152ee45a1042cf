#include "noise_generator.h"

#include "../platform/thread_word.h"

namespace kelvra::synth {
namespace {

// The thread word reads 0 on a new thread, so it holds the state xor the
// initial state: a new thread starts from 1.
constexpr uint32_t initial_state = 1;

}  // namespace

NoiseGenerator NoiseGenerator::for_this_thread() { return NoiseGenerator(platform::thread_word() ^ initial_state); }

void NoiseGenerator::keep_for_this_thread() const { platform::set_thread_word(state_ ^ initial_state); }

}  // namespace kelvra::synth
