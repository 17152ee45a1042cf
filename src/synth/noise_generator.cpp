#include "noise_generator.h"

namespace kelvra::synth {

NoiseGenerator& NoiseGenerator::for_this_thread() {
    thread_local NoiseGenerator generator;
    return generator;
}

}  // namespace kelvra::synth
