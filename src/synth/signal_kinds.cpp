#include <cmath>

#include "signal_math.h"
#include "noise_generator.h"
#include "sample_conversion.h"
#include "sine_samples.h"
#include "synth.h"

// Each kind keeps its own order of operations: every step rounds to double,
// so a regrouped formula stores different samples at large amplitudes.
namespace kelvra::synth {
namespace {

struct Signal {
    int32_t count;
    double dt;
    double twopi;
    double amplitude;
    int16_t* buffer;

    double time(int32_t i) const { return static_cast<double>(i) * dt; }
};

void noise(const Signal& s) {
    // 196602 is the mean of twelve draws; the scale is the double nearest 1/98301.
    NoiseGenerator generator = NoiseGenerator::for_this_thread();
    for (int32_t i = 0; i < s.count; ++i) {
        double sum = 0.0;
        for (int draw = 0; draw < 12; ++draw) sum += generator.draw();
        s.buffer[i] = to_sample((sum - 196602.0) * s.amplitude * 1.0172836491999064e-05);
    }
    generator.keep_for_this_thread();
}

void sine(const Signal& s, double f, double phase) {
    const double p = phase * turns_per_degree;
    math::store_tone_chain({s.dt, f, p, s.twopi, s.amplitude, true}, s.count, s.buffer);
}

void square(const Signal& s, double f) {
    const double period = 1.0 / f;
    const double half = period * 0.5;
    const int16_t high = to_sample(s.amplitude);
    const int16_t low = to_sample(-s.amplitude);
    for (int32_t i = 0; i < s.count; ++i) {
        const double t = s.time(i);
        const double r = t - std::floor(t / period) * period;
        // A remainder that is not a number counts as the first half.
        s.buffer[i] = (r < half || std::isnan(r)) ? high : low;
    }
}

// The checks of the general triangle loop are half its cost. When the period
// is finite and non-zero and the whole periods of the first and last sample
// fit 64 bits, they fit for every sample (t / period is monotonic in i), r
// stays within 2^12 periods, and every value lies within 2^46: no check can
// fire, and the loop without them stores the same samples.
bool triangle_needs_checks(const Signal& s, double period) {
    constexpr double two63 = 9223372036854775808.0;
    const auto fits = [&](int32_t i) {
        const double turns = s.time(i) / period;
        return turns >= -two63 && turns < two63;
    };
    return !(std::isfinite(period) && period != 0.0 && fits(0) && fits(s.count - 1));
}

template <bool checked, class WholePart>
void triangle_loop(const Signal& s, double period, WholePart whole_part) {
    constexpr double two63 = 9223372036854775808.0;
    const double half = period * 0.5;
    const double a = s.amplitude;
    for (int32_t i = 0; i < s.count; ++i) {
        const double t = s.time(i);
        const double turns = t / period;
        // The whole periods stay 64-bit wide so the shape holds past 65535
        // samples: within 2^63 the truncated quotient is a double already.
        double r = NAN;
        if (!checked || (turns >= -two63 && turns < two63)) r = t - whole_part(turns) * period;
        const double value = !(r > half) ? (r * a * 4.0) / period - a : 3.0 * a - (r * a * 4.0) / period;
        s.buffer[i] = checked ? to_sample(value) : to_sample_in_range(value);
    }
}

void triangle(const Signal& s, double f) {
    const double period = 1.0 / f;
    if (triangle_needs_checks(s, period))
        triangle_loop<true>(s, period, [](double x) { return math::whole_part(x); });
    else  // the whole periods rise (or fall) with i: the first and last bound them
        math::with_whole_part_between(s.time(0) / period, s.time(s.count - 1) / period,
                                      [&s, period](auto whole_part) { triangle_loop<false>(s, period, whole_part); });
}

void product(const Signal& s, double f0, double f1) {
    // sin(f1 t 2pi) first, then sin(f0 t 2pi), their product, then * A:
    // the arguments computed in the lanes, from each sample's index.
    math::store_product_chain({s.dt, f1, f0, s.twopi, s.amplitude}, s.count, s.buffer);
}

void linear_sweep(const Signal& s, double f0, double f1) {
    // The rate of rise makes the frequency reach f1 at the end of the buffer.
    const double k = (f1 - f0) * 0.5 / (static_cast<double>(s.count) * s.dt);
    math::store_linear_sweep_chain({s.dt, k, f0, s.twopi, s.amplitude}, s.count, s.buffer);
}

void log_sweep(const Signal& s, double f0, double f1) {
    // The frequency 10^(log f0 + log_span i / count), correctly rounded,
    // then ((f / 6) t) 2pi: all in the lanes, from each sample's index.
    const double log_start = math::log_base_ten(f0);
    const double log_span = math::log_base_ten(f1) - log_start;
    math::store_log_sweep_chain({s.dt, log_start, log_span, static_cast<double>(s.count), s.twopi, s.amplitude},
                                s.count, s.buffer);
}

}  // namespace

void test_signal(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                 const float* params, int16_t* buffer) {
    if (count <= 0) return;
    const Signal s{count, 1.0 / samplerate, two_pi(), static_cast<double>(amplitude), buffer};
    switch (kind) {
        case 0: noise(s); break;
        case 1: sine(s, params[0], params[1]); break;
        case 2: square(s, params[0]); break;
        case 3: triangle(s, params[0]); break;
        case 4: product(s, params[0], params[1]); break;
        case 5: linear_sweep(s, params[0], params[1]); break;
        case 6: log_sweep(s, params[0], params[1]); break;
        default: break;
    }
}

}  // namespace kelvra::synth
