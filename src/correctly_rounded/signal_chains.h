#pragma once
#include "sine_samples.h"

// The arguments of the product's and the log sweep's sines from the sample's
// index, for one double or a vector of lanes: one definition of each chain's
// steps and their order, so that every level and the scalar path round
// alike (the index is a whole number below 2^31, exact in a double). Included
// by each level's unit and the scalar path, at internal linkage.
namespace kelvra::math {
namespace {

// sin(f1 t 2pi) is the product's first factor, sin(f0 t 2pi) its second.
template <class Number>
inline Number product_first_argument(const ProductChain& c, Number index) {
    const Number t = index * c.dt;
    return (c.first_frequency * t) * c.twopi;
}
template <class Number>
inline Number product_second_argument(const ProductChain& c, Number index) {
    const Number t = index * c.dt;
    return (c.second_frequency * t) * c.twopi;
}

template <bool frequency_first, class Number>
inline Number tone_argument(const ToneChain& c, Number index) {
    const Number turns = frequency_first ? c.frequency * index * c.dt : index * c.dt * c.frequency;
    return c.twopi * (turns + c.phase_turns);
}

template <class Number>
inline Number linear_sweep_argument(const LinearSweepChain& c, Number index) {
    const Number t = index * c.dt;
    return ((c.rise * t + c.start_frequency) * t) * c.twopi;
}

// The exponent of the sweep's frequency, then the argument of its power.
template <class Number>
inline Number log_sweep_exponent(const LogSweepChain& c, Number index) {
    return c.log_start + c.log_span * index / c.count;
}
template <class Number>
inline Number log_sweep_argument(const LogSweepChain& c, Number index, Number power) {
    constexpr double one_sixth = 1.0 / 6.0;
    const Number t = index * c.dt;
    return ((power * one_sixth) * t) * c.twopi;
}

}  // namespace
}  // namespace kelvra::math
