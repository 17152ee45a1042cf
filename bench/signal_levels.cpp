// Every sine-based signal at every level this CPU runs, side by side with
// its floor (the plain loop of the same chain over glibc, synth_floors.cpp)
// in one run: the time of each, its speed as a multiple of the floor, and
// the fraction of samples the lanes handed to the scalar routines. The
// tones whose samples land on whole numbers have lines of their own, and
// square, triangle and noise, which take no sine, are set beside their
// floors too. Speed is reported, never tested.
//   kelvra_signal_levels [SAMPLES] [ROUNDS]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

#include "sine_samples.h"
#include "synth/synth.h"
#include "synth_floors.h"

namespace {

using kelvra::math::Level;

struct Case {
    const char* name;
    bool structural;
    bool compared;  // noise draws on from round to round: its samples are not compared
    std::function<void(int32_t, int16_t*)> library, floor;
};

// sinewave, or data of one kind, through the library's internals and the floor.
Case tone(const char* name, bool structural, int32_t rate, double f, double amplitude, double phase) {
    return {name, structural, true,
            [=](int32_t n, int16_t* out) { kelvra::synth::sine_tone(rate, n, out, f, amplitude, phase); },
            [=](int32_t n, int16_t* out) { kelvra::bench::sinewave_floor(rate, n, out, f, amplitude, phase); }};
}

Case kind(const char* name, bool structural, int32_t kind, int32_t rate, int32_t amplitude, float p0, float p1) {
    return {name, structural, kind != 0,
            [=](int32_t n, int16_t* out) {
                const float params[2] = {p0, p1};
                kelvra::synth::test_signal(kind, n, rate, amplitude, params, out);
            },
            [=](int32_t n, int16_t* out) {
                const float params[2] = {p0, p1};
                kelvra::bench::data_floor(kind, n, rate, amplitude, params, out);
            }};
}

double best_seconds(const std::function<void(int32_t, int16_t*)>& run, int32_t n, int16_t* out, int rounds) {
    double best = 1e30;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        run(n, out);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (took < best) best = took;
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    const int32_t n = argc > 1 ? std::atoi(argv[1]) : 4000000;
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    if (n <= 0 || rounds <= 0) return 2;
    const std::vector<Case> cases = {
        tone("sinewave 440 Hz", false, 44100, 440.0, 20000.0, 30.0),
        kind("sine 440 Hz", false, 1, 44100, 20000, 440.0f, 30.0f),
        kind("product 440 x 3", false, 4, 44100, 20000, 440.0f, 3.0f),
        kind("linear sweep", false, 5, 44100, 20000, 100.0f, 8000.0f),
        kind("log sweep", false, 6, 44100, 20000, 100.0f, 8000.0f),
        tone("peaks 1k at 8k", true, 8000, 1000.0, 1000.0, 0.0),
        tone("peaks fs/4", true, 44100, 11025.0, 32767.0, 0.0),
        kind("peaks fs/8", true, 1, 48000, 20000, 6000.0f, 0.0f),
        kind("product fs/4 x fs/8", true, 4, 8000, 32767, 2000.0f, 1000.0f),
        kind("square", false, 2, 44100, 20000, 440.0f, 0.0f),
        kind("triangle", false, 3, 44100, 20000, 440.0f, 0.0f),
        kind("noise", false, 0, 44100, 8000, 0.0f, 0.0f),
    };
    const Level levels[] = {Level::scalar, Level::two_lanes, Level::four_lanes, Level::eight_lanes};
    const char* const level_names[] = {"scalar", "2 lanes", "4 lanes", "8 lanes"};
    std::vector<int16_t> ours(n), floor(n);
    std::printf("%d samples, best of %d; x = floor time / time; fallback = samples handed to the scalar routines\n", n,
                rounds);
    std::printf("%-22s %9s", "signal", "floor ms");
    for (int l = 0; l < 4; ++l)
        if (kelvra::math::level_runs_here(levels[l])) std::printf(" | %-8s ms      x fallback", level_names[l]);
    std::printf("\n");
    bool structural_heading = false;
    for (const Case& c : cases) {
        if (c.structural && !structural_heading) {
            std::printf("-- whole-number samples (exact peaks and zeros)\n");
            structural_heading = true;
        } else if (!c.structural && structural_heading) {
            std::printf("-- no sine\n");
            structural_heading = false;
        }
        const double floor_s = best_seconds(c.floor, n, floor.data(), rounds);
        std::printf("%-22s %9.2f", c.name, floor_s * 1e3);
        for (int l = 0; l < 4; ++l) {
            if (!kelvra::math::level_runs_here(levels[l])) continue;
            kelvra::math::use_level(levels[l]);
            // Noise draws from the thread's generator: a fresh thread each time, as the floor starts afresh.
            const uint64_t before = kelvra::math::samples_handed_to_scalar();
            double took = 0;
            std::thread([&] { took = best_seconds(c.library, n, ours.data(), rounds); }).join();
            const double handed =
                static_cast<double>(kelvra::math::samples_handed_to_scalar() - before) / (double(n) * rounds);
            const bool same = ours == floor || !c.compared;
            std::printf(" | %11.2f %6.2f %8.2g%s", took * 1e3, floor_s / took, handed, same ? "" : "*");
        }
        std::printf("\n");
        kelvra::math::use_level(kelvra::math::chosen_level());
    }
    std::printf("* the floor's samples differ: glibc is not correctly rounded there\n");
    return 0;
}
