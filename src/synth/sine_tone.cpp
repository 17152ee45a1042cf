#include <cmath>

#include "signal_math.h"
#include "sample_conversion.h"
#include "sine_samples.h"
#include "synth.h"

namespace kelvra::synth {

double two_pi() { return 8.0 * std::atan(1.0); }

void sine_tone(int32_t samplerate, int32_t count, int16_t* buffer, double frequency,
               double amplitude, double phase) {
    const double dt = 1.0 / samplerate;
    const double twopi = two_pi();
    const double p = phase * turns_per_degree;
    // The grouping is part of the output: i * dt, then * frequency.
    // x * amplitude and amplitude * x round alike: a product does not depend on the order.
    math::store_tone_chain({dt, frequency, p, twopi, amplitude, false}, count, buffer);
}

}  // namespace kelvra::synth
