#pragma once
#include <cstdint>

#include "sine_samples.h"

// The entry points of each level's translation unit, compiled for its
// instruction set: called only once the CPU is known to run it.
namespace kelvra::math {

#define KELVRA_LEVEL_KERNELS                                                                                   \
    void store_sine_samples(const double* x, int32_t n, double amplitude, int16_t* out);                     \
    void quick_sines(const double* x, int32_t n, double* value, double* bound, bool* served);                   \
    void store_powers_of_ten(const double* x, int32_t n, double* out);                                         \
    void store_product_chain(const ProductChain& chain, int32_t n, int16_t* out);                             \
    void store_log_sweep_chain(const LogSweepChain& chain, int32_t n, int16_t* out);                          \
    void store_linear_sweep_chain(const LinearSweepChain& chain, int32_t n, int16_t* out);                    \
    void store_tone_chain(const ToneChain& chain, int32_t n, int16_t* out);

namespace two_lanes { KELVRA_LEVEL_KERNELS }
namespace four_lanes { KELVRA_LEVEL_KERNELS }
namespace eight_lanes { KELVRA_LEVEL_KERNELS }

#undef KELVRA_LEVEL_KERNELS

}  // namespace kelvra::math
