#include <xmmintrin.h>

#include <atomic>

#include "lane_samples.h"
#include "level_kernels.h"
#include "signal_math.h"

// The scalar path, the scalar guard the lanes fall back on, and the choice
// of level: once per process, by what the CPU and its system run
// (__builtin_cpu_supports also asks whether the system saves the wide
// registers), and per call by the caller's floating-point state.
namespace kelvra::math {
namespace {

// Rounding other than to nearest, flush-to-zero, denormals-are-zero: the
// guard's bracket does not hold then, and the scalar path serves.
constexpr unsigned non_default_rounding = 0x6000u | 0x8000u | 0x0040u;

Level widest_level_here() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq"))
        return Level::eight_lanes;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return Level::four_lanes;
    return Level::two_lanes;
}

// -1 until the first call asks; the same answer however many threads race.
std::atomic<int> widest{-1};
std::atomic<int> in_use{-1};
std::atomic<uint64_t> handed_to_scalar{0};

// The sample whose value lies between low and high: decided when both
// truncate to the same whole number within 64 bits.
bool decided(double low, double high, int16_t& sample) {
    constexpr double two63 = 9223372036854775808.0;
    if (!(low >= -two63 && low < two63 && high >= -two63 && high < two63)) return false;
    if (whole_part(low) != whole_part(high)) return false;
    sample = low_16_bits_of_whole_part(low);
    return true;
}

// A sine chain on the scalar path: each block's arguments argument(i),
// then its samples, each in a loop of its own as in the lanes.
template <class Argument>
void scalar_sine_chain(int32_t n, double amplitude, int16_t* out, Argument argument) {
    double x[chain_block];
    for (int32_t i = 0; i < n; i += chain_block) {
        const int32_t m = n - i < chain_block ? n - i : chain_block;
        for (int32_t j = 0; j < m; ++j) x[j] = argument(static_cast<double>(i + j));
        for (int32_t j = 0; j < m; ++j) out[i + j] = scalar_sine_sample(x[j], amplitude);
    }
}

}  // namespace

Level chosen_level() {
    int level = widest.load(std::memory_order_relaxed);
    if (level < 0) {
        level = static_cast<int>(widest_level_here());
        widest.store(level, std::memory_order_relaxed);
    }
    return static_cast<Level>(level);
}

uint64_t samples_handed_to_scalar() { return handed_to_scalar.load(std::memory_order_relaxed); }

void count_handed_to_scalar(unsigned samples) { handed_to_scalar.fetch_add(samples, std::memory_order_relaxed); }

Level level_for_this_call() {
    if (_mm_getcsr() & non_default_rounding) return Level::scalar;
    const int level = in_use.load(std::memory_order_relaxed);
    return level >= 0 ? static_cast<Level>(level) : chosen_level();
}

bool level_runs_here(Level level) { return static_cast<int>(level) <= static_cast<int>(chosen_level()); }

void use_level(Level level) {
    if (level_runs_here(level)) in_use.store(static_cast<int>(level), std::memory_order_relaxed);
}

int16_t scalar_sine_sample(double x, double amplitude) {
    const Bracket<double> b = sine_bracket(x);
    int16_t sample;
    if (bits_of(b.served) != 0 && decided(b.low * amplitude, b.high * amplitude, sample)) return sample;
    return sample_of(amplitude * sine(x));
}

int16_t scalar_product_sample(double first, double second, double amplitude) {
    const Bracket<double> b = product_bracket(first, second);
    int16_t sample;
    if (bits_of(b.served) != 0 && decided(b.low * amplitude, b.high * amplitude, sample)) return sample;
    return sample_of(sine(first) * sine(second) * amplitude);
}

void store_sine_samples(const double* x, int32_t n, double amplitude, int16_t* out) {
    switch (level_for_this_call()) {
        case Level::eight_lanes: return eight_lanes::store_sine_samples(x, n, amplitude, out);
        case Level::four_lanes: return four_lanes::store_sine_samples(x, n, amplitude, out);
        case Level::two_lanes: return two_lanes::store_sine_samples(x, n, amplitude, out);
        case Level::scalar: break;
    }
    // The guard first: the samples whose exact values are whole numbers (the
    // peaks, where the kernel is exact, and anything below 1 in size) are
    // decided there, never by the full-precision evaluation sample after sample.
    for (int32_t i = 0; i < n; ++i) out[i] = scalar_sine_sample(x[i], amplitude);
}

void store_powers_of_ten(const double* x, int32_t n, double* out) {
    switch (level_for_this_call()) {
        case Level::eight_lanes: return eight_lanes::store_powers_of_ten(x, n, out);
        case Level::four_lanes: return four_lanes::store_powers_of_ten(x, n, out);
        case Level::two_lanes: return two_lanes::store_powers_of_ten(x, n, out);
        case Level::scalar: break;
    }
    for (int32_t i = 0; i < n; ++i) out[i] = power_of_ten(x[i]);
}

void store_product_chain(const ProductChain& chain, int32_t n, int16_t* out) {
    switch (level_for_this_call()) {
        case Level::eight_lanes: return eight_lanes::store_product_chain(chain, n, out);
        case Level::four_lanes: return four_lanes::store_product_chain(chain, n, out);
        case Level::two_lanes: return two_lanes::store_product_chain(chain, n, out);
        case Level::scalar: break;
    }
    double first[chain_block], second[chain_block];
    for (int32_t i = 0; i < n; i += chain_block) {
        const int32_t m = n - i < chain_block ? n - i : chain_block;
        for (int32_t j = 0; j < m; ++j) {
            first[j] = product_first_argument(chain, static_cast<double>(i + j));
            second[j] = product_second_argument(chain, static_cast<double>(i + j));
        }
        for (int32_t j = 0; j < m; ++j) out[i + j] = scalar_product_sample(first[j], second[j], chain.amplitude);
    }
}

void store_tone_chain(const ToneChain& chain, int32_t n, int16_t* out) {
    switch (level_for_this_call()) {
        case Level::eight_lanes: return eight_lanes::store_tone_chain(chain, n, out);
        case Level::four_lanes: return four_lanes::store_tone_chain(chain, n, out);
        case Level::two_lanes: return two_lanes::store_tone_chain(chain, n, out);
        case Level::scalar: break;
    }
    if (chain.frequency_first)
        scalar_sine_chain(n, chain.amplitude, out, [&](double i) { return tone_argument<true>(chain, i); });
    else
        scalar_sine_chain(n, chain.amplitude, out, [&](double i) { return tone_argument<false>(chain, i); });
}

void store_linear_sweep_chain(const LinearSweepChain& chain, int32_t n, int16_t* out) {
    switch (level_for_this_call()) {
        case Level::eight_lanes: return eight_lanes::store_linear_sweep_chain(chain, n, out);
        case Level::four_lanes: return four_lanes::store_linear_sweep_chain(chain, n, out);
        case Level::two_lanes: return two_lanes::store_linear_sweep_chain(chain, n, out);
        case Level::scalar: break;
    }
    scalar_sine_chain(n, chain.amplitude, out, [&](double i) { return linear_sweep_argument(chain, i); });
}

void store_log_sweep_chain(const LogSweepChain& chain, int32_t n, int16_t* out) {
    switch (level_for_this_call()) {
        case Level::eight_lanes: return eight_lanes::store_log_sweep_chain(chain, n, out);
        case Level::four_lanes: return four_lanes::store_log_sweep_chain(chain, n, out);
        case Level::two_lanes: return two_lanes::store_log_sweep_chain(chain, n, out);
        case Level::scalar: break;
    }
    // Each step in a loop of its own, as in the lanes: one loop of the whole
    // chain runs at its latency.
    double x[chain_block];
    for (int32_t i = 0; i < n; i += chain_block) {
        const int32_t m = n - i < chain_block ? n - i : chain_block;
        for (int32_t j = 0; j < m; ++j) x[j] = log_sweep_exponent(chain, static_cast<double>(i + j));
        for (int32_t j = 0; j < m; ++j) x[j] = power_of_ten(x[j]);
        for (int32_t j = 0; j < m; ++j) x[j] = log_sweep_argument(chain, static_cast<double>(i + j), x[j]);
        for (int32_t j = 0; j < m; ++j) out[i + j] = scalar_sine_sample(x[j], chain.amplitude);
    }
}

void quick_sines(Level level, const double* x, int32_t n, double* value, double* bound, bool* served) {
    switch (level) {
        case Level::eight_lanes: return eight_lanes::quick_sines(x, n, value, bound, served);
        case Level::four_lanes: return four_lanes::quick_sines(x, n, value, bound, served);
        case Level::two_lanes: return two_lanes::quick_sines(x, n, value, bound, served);
        case Level::scalar: break;
    }
    for (int32_t i = 0; i < n; ++i) {
        const KernelSine<double> k = kernel_sine(x[i]);
        value[i] = k.value;
        bound[i] = k.bound;
        served[i] = bits_of(k.served) != 0;
    }
}

}  // namespace kelvra::math
