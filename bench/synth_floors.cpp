/*
 * Computes reference samples for sinewave and each kind of data, one loop per signal, converting
 * each value with bare. The benchmarks compare these buffers with the library's for exact
 * equality, so even regrouping a product can change a rounding and fail the check. No state
 * outlives a call: equal arguments give equal samples, noise included.
 */
#include "synth_floors.h"

#include <cmath>

namespace kelvra::bench {
namespace {

// Truncation to 64 bits, low 16 kept. x86 turns out-of-range values into
// INT64_MIN, whose low bits are 0, so this matches for the inputs used here.
inline int16_t bare(double v) { return static_cast<int16_t>(static_cast<int64_t>(v)); }

}  // namespace

void sinewave_floor(int32_t samplerate, int32_t count, int16_t* buffer, double frequency,
                    double amplitude, double phase) {
    const double dt = 1.0 / samplerate;
    const double twopi = 8.0 * std::atan(1.0);
    // Degrees to turns: 90 becomes 0.25, which twopi then scales to radians.
    const double p = phase * 0.002777777777777778;
    for (int32_t i = 0; i < count; ++i)
        buffer[i] = bare(std::sin(twopi * (i * dt * frequency + p)) * amplitude);
}

void data_floor(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                const float* params, int16_t* buffer) {
    const double dt = 1.0 / samplerate;
    const double twopi = 8.0 * std::atan(1.0);
    const double a = amplitude;
    const double f0 = params[0], f1 = params[1];
    switch (kind) {
        case 0: {
            // A fresh generator: the floor measures the arithmetic, not the thread state.
            uint32_t state = 1;
            for (int32_t i = 0; i < count; ++i) {
                double sum = 0.0;
                for (int d = 0; d < 12; ++d) {
                    // Unsigned arithmetic wraps modulo 2^32, as the recurrence needs. From state 1
                    // the first step gives 2745024, whose bits 16 to 30 are 41.
                    state = state * 214013u + 2531011u;
                    sum += (state >> 16) & 0x7FFFu;
                }
                // Twelve draws of at most 32767 sum to at most 393204; subtracting half centres
                // them on 0. The factor then bounds the result near twice the amplitude, so 8000
                // stays within about 16000 and fits 16 bits.
                buffer[i] = bare((sum - 196602.0) * a * 1.0172836491999064e-05);
            }
            break;
        }
        case 1: {
            const double p = f1 * 0.002777777777777778;
            // Multiplies f0 by i before dt, unlike sinewave_floor, so the two can round
            // differently.
            for (int32_t i = 0; i < count; ++i) buffer[i] = bare(a * std::sin(twopi * (f0 * i * dt + p)));
            break;
        }
        case 2: {
            const double period = 1.0 / f0, half = period * 0.5;
            const int16_t high = bare(a), low = bare(-a);
            for (int32_t i = 0; i < count; ++i) {
                const double t = i * dt;
                // The time within the period picks the level. At 440 Hz and 44100 samples/s half a
                // period is 50.1 samples, so sample 50 is high and 51 low.
                buffer[i] = t - std::floor(t / period) * period < half ? high : low;
            }
            break;
        }
        case 3: {
            const double period = 1.0 / f0, half = period * 0.5;
            for (int32_t i = 0; i < count; ++i) {
                const double t = i * dt;
                const double r = t - static_cast<double>(static_cast<int64_t>(t / period)) * period;
                // Rises from -a at r = 0 to a at half a period, then falls: at three quarters it
                // is 3a - 3a = 0.
                buffer[i] = bare(r <= half ? (r * a * 4.0) / period - a : 3.0 * a - (r * a * 4.0) / period);
            }
            break;
        }
        case 4:
            for (int32_t i = 0; i < count; ++i) {
                const double t = i * dt;
                const double second = std::sin((f1 * t) * twopi);
                buffer[i] = bare(second * std::sin((f0 * t) * twopi) * a);
            }
            break;
        case 5: {
            // The phase (k * t + f0) * t has the slope f0 + 2 * k * t, so the 0.5 makes the
            // frequency reach f1 at the end.
            const double k = (f1 - f0) * 0.5 / (count * dt);
            for (int32_t i = 0; i < count; ++i) {
                const double t = i * dt;
                buffer[i] = bare(a * std::sin(((k * t + f0) * t) * twopi));
            }
            break;
        }
        case 6: {
            const double log_start = std::log10(f0);
            const double log_span = std::log10(f1) - log_start;
            for (int32_t i = 0; i < count; ++i) {
                const double t = i * dt;
                // Equal steps of the exponent give equal frequency ratios: from 100 to 8000 the
                // midpoint is about 894. log_span * i is a double, so dividing by count does not
                // truncate.
                const double fi = std::pow(10.0, log_start + log_span * i / count);
                buffer[i] = bare(a * std::sin(((fi * (1.0 / 6.0)) * t) * twopi));
            }
            break;
        }
        default: break;
    }
}

}  // namespace kelvra::bench
