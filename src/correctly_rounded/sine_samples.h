#pragma once
#include <cstdint>

// The samples of the sine-based signals, decided several lanes at a time:
// out[i] is the stored sample of amplitude * sin(x[i]), sin correctly rounded, for
// every level alike. The library picks one level per process, the widest
// this CPU runs; a call made while the caller's floating-point state is not
// round-to-nearest, or flushes subnormals, takes the scalar path.
namespace kelvra::math {

enum class Level { scalar, two_lanes, four_lanes, eight_lanes };

void store_sine_samples(const double* x, int32_t n, double amplitude, int16_t* out);

// The chains of the product and of the log sweep, computed in the lanes
// from each sample's index with the signal's own rounded steps in its own
// order (signal_chains.h), so that no argument passes through memory:
//   product    sin((first_frequency t) twopi) sin((second_frequency t) twopi) amplitude,
//   log sweep  amplitude sin(((10^(log_start + log_span i / count) / 6) t) twopi),
// t = i dt, for the samples i below n.
struct ProductChain {
    double dt, first_frequency, second_frequency, twopi, amplitude;
};
struct LogSweepChain {
    double dt, log_start, log_span, count, twopi, amplitude;
};
struct ToneChain {
    // amplitude sin(twopi ((i dt) f + phase)), or sin(twopi ((f i) dt + phase))
    // where frequency_first: sinewave and the sine kind group differently.
    double dt, frequency, phase_turns, twopi, amplitude;
    bool frequency_first;
};
struct LinearSweepChain {
    double dt, rise, start_frequency, twopi, amplitude;  // amplitude sin(((rise t + f0) t) twopi)
};
void store_product_chain(const ProductChain& chain, int32_t n, int16_t* out);
void store_tone_chain(const ToneChain& chain, int32_t n, int16_t* out);
void store_linear_sweep_chain(const LinearSweepChain& chain, int32_t n, int16_t* out);
void store_log_sweep_chain(const LogSweepChain& chain, int32_t n, int16_t* out);

// out[i] = 10^x[i], correctly rounded, several lanes at a time.
void store_powers_of_ten(const double* x, int32_t n, double* out);

// How many samples the lanes have handed to the scalar routines since the
// process started, at every level: what the benchmark reports as the
// fallback fraction. Counted only on the way to the scalar routine.
uint64_t samples_handed_to_scalar();
void count_handed_to_scalar(unsigned samples);

// The level a call made now takes: the one in use, or the scalar path where
// the caller's floating-point state asks for it.
Level level_for_this_call();

// The level calls take from now on; use_level(chosen_level()) after a test.
Level chosen_level();
bool level_runs_here(Level level);
void use_level(Level level);

// The kernel's sine of each argument as a level's lanes compute it, its
// stated bound (0 where it is the correctly rounded sine) and whether the
// lane serves it (the argument lies in the kernel's range): what the
// accuracy test holds against MPFR, lane by lane.
void quick_sines(Level level, const double* x, int32_t n, double* value, double* bound, bool* served);

// The sample of one argument by the scalar routines: the lanes' guard on
// one double, then sine() where the guard cannot decide. What a lane the
// guard cannot decide takes.
int16_t scalar_sine_sample(double x, double amplitude);
int16_t scalar_product_sample(double first, double second, double amplitude);

}  // namespace kelvra::math
