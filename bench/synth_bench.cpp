// sinewave and each kind of data beside the plain loop with the same arithmetic.
#include <benchmark/benchmark.h>

#include <string>
#include <thread>
#include <vector>

#include "kelvra.h"
#include "synth_floors.h"

namespace kelvra::bench {
namespace {

// 1048576 samples, about 23.8 seconds of sound at 44100 Hz.
constexpr int32_t samples = 1 << 20;
constexpr int32_t rate = 44100;

// An entry of kinds is found by its index, so its position must be the kind number that data and
// data_floor switch on.
struct Kind {
    float params[2];
    int32_t amplitude;
};
// Audible tones and sweeps at a level that does not wrap.
const Kind kinds[7] = {{{0, 0}, 8000},        {{440, 30}, 20000},   {{440, 0}, 20000},
                       {{440, 0}, 20000},     {{440, 3}, 20000},    {{100, 8000}, 20000},
                       {{100, 8000}, 20000}};

// Call it after the timed loop. It sets items_per_second, the counter without which RatioReporter
// drops the run.
void count_samples(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * samples);
}

void sinewave_kelvra(benchmark::State& state) {
    std::vector<int16_t> buffer(samples), floor(samples);
    // The floor is only a fair floor if it stores the very same samples.
    sinewave(rate, samples, buffer.data(), 440.0, 20000.0, 30.0);
    sinewave_floor(rate, samples, floor.data(), 440.0, 20000.0, 30.0);
    // An error set before the loop keeps its body from running, and RatioReporter then ignores the
    // run.
    if (buffer != floor) state.SkipWithError("the floor stores other samples");
    for (auto _ : state) {
        sinewave(rate, samples, buffer.data(), 440.0, 20000.0, 30.0);
        // Makes the buffer count as used, so the compiler cannot drop the work that fills it.
        benchmark::DoNotOptimize(buffer.data());
    }
    count_samples(state);
}

void sinewave_plain_loop(benchmark::State& state) {
    std::vector<int16_t> buffer(samples);
    for (auto _ : state) {
        sinewave_floor(rate, samples, buffer.data(), 440.0, 20000.0, 30.0);
        benchmark::DoNotOptimize(buffer.data());
    }
    count_samples(state);
}

void data_kelvra(benchmark::State& state, int32_t kind) {
    std::vector<int16_t> buffer(samples);
    const Kind& k = kinds[kind];
    // Noise runs on a fresh thread, where the generator starts from its seed.
    std::vector<int16_t> ours(samples), floor(samples);
    // The check has its own buffer, and join() completes it before the comparison and before any
    // timing.
    std::thread([&] { data(kind, samples, rate, k.amplitude, k.params, ours.data()); }).join();
    data_floor(kind, samples, rate, k.amplitude, k.params, floor.data());
    if (ours != floor) state.SkipWithError("the floor stores other samples");
    for (auto _ : state) {
        data(kind, samples, rate, k.amplitude, k.params, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    count_samples(state);
}

// Takes the same entry of kinds as data_kelvra, so both rows of a group do equal work.
void data_plain_loop(benchmark::State& state, int32_t kind) {
    std::vector<int16_t> buffer(samples);
    const Kind& k = kinds[kind];
    for (auto _ : state) {
        data_floor(kind, samples, rate, k.amplitude, k.params, buffer.data());
        benchmark::DoNotOptimize(buffer.data());
    }
    count_samples(state);
}

// Runs during static initialization, so the benchmarks exist before main starts them. The names
// are the keys used by targets in ratio_report.cpp; renaming one here alone removes its row from
// the table.
const bool registered = [] {
    benchmark::RegisterBenchmark("sinewave/kelvra", sinewave_kelvra)->UseRealTime();
    benchmark::RegisterBenchmark("sinewave/floor", sinewave_plain_loop)->UseRealTime();
    // The bound equals the size of kinds, which both functions index unchecked.
    for (int32_t kind = 0; kind < 7; ++kind) {
        const std::string group = "data/" + std::to_string(kind);
        benchmark::RegisterBenchmark((group + "/kelvra").c_str(), data_kelvra, kind)->UseRealTime();
        benchmark::RegisterBenchmark((group + "/floor").c_str(), data_plain_loop, kind)->UseRealTime();
    }
    return true;
}();

}  // namespace
}  // namespace kelvra::bench
