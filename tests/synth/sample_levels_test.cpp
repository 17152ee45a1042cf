#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "signal_math.h"
#include "synth/synth.h"

// One table of signals, computed at every level this CPU runs: each must
// store exactly the samples of the scalar path (the guard on one double,
// then sine() and the sample conversion where it cannot decide), whose
// kernel and sine() are held against MPFR elsewhere.
namespace {

using kelvra::math::Level;

struct Case {
    std::string name;
    std::function<std::vector<int16_t>()> compute;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<int16_t> tone(int32_t rate, int32_t count, double f, double amplitude, double phase) {
    std::vector<int16_t> out(count > 0 ? count : 0, 0x5A5A);
    kelvra::synth::sine_tone(rate, count, out.data(), f, amplitude, phase);
    return out;
}

std::vector<int16_t> signal(int32_t kind, int32_t count, int32_t rate, int32_t amplitude, float p0, float p1) {
    const float params[2] = {p0, p1};
    std::vector<int16_t> out(count > 0 ? count : 0, 0x5A5A);
    kelvra::synth::test_signal(kind, count, rate, amplitude, params, out.data());
    return out;
}

// Puts the level back however the test ends.
struct LevelInUse {
    explicit LevelInUse(Level level) { kelvra::math::use_level(level); }
    ~LevelInUse() { kelvra::math::use_level(kelvra::math::chosen_level()); }
};

std::vector<int16_t> at_level(Level level, const Case& c) {
    const LevelInUse in_use(level);
    return c.compute();
}

class EveryLevel : public ::testing::TestWithParam<Case> {};

TEST_P(EveryLevel, StoresTheSamplesOfTheScalarPath) {
    const Case& c = GetParam();
    const std::vector<int16_t> reference = at_level(Level::scalar, c);
    for (Level level : {Level::two_lanes, Level::four_lanes, Level::eight_lanes}) {
        if (!kelvra::math::level_runs_here(level)) continue;
        const std::vector<int16_t> got = at_level(level, c);
        ASSERT_EQ(got.size(), reference.size());
        size_t differ = 0, first = 0;
        for (size_t i = 0; i < got.size(); ++i)
            if (got[i] != reference[i] && differ++ == 0) first = i;
        EXPECT_EQ(differ, 0u) << c.name << " at level " << static_cast<int>(level) << ": first at sample " << first
                              << ", " << got[first] << " not " << reference[first];
    }
}

// Arguments whose sine is hard to round (found against MPFR): at an
// amplitude of 2^60 the sample holds the sine's last bits.
constexpr double hard_to_round[] = {0x1.ff34c0865bcb1p+19, 0x1.1faf6965b20b1p+29, 0x1.6dfbdc026739dp+21,
                                    0x1.6f5d9c70878dep+28, 0x1.9c9d27f7d2587p+20, 0x1.65a5eb6a89d2ap+29,
                                    0x1.9cfb5b627dcc1p+19, 0x1.5ba9c6ebacf3p+28,  0x1.63f297a104444p+26,
                                    0x1.4596022c1386bp+29, 0x1.2c36f410aa1ebp+29};

std::vector<int16_t> sine_samples(const std::vector<double>& x, double amplitude) {
    std::vector<int16_t> out(x.size());
    kelvra::math::store_sine_samples(x.data(), static_cast<int32_t>(x.size()), amplitude, out.data());
    return out;
}

// An amplitude A near 1000 / sin x for which A times the kernel's sine and
// A times the correctly rounded one truncate to different whole numbers, so
// that a guard that trusted the kernel's value would store the wrong sample.
double amplitude_splitting(double x) {
    double hi, bound;
    bool served;
    kelvra::math::quick_sines(Level::scalar, &x, 1, &hi, &bound, &served);
    const double s = kelvra::math::sine(x);
    double up = 1000.0 / s, down = up;
    for (int step = 0; step < 100000; ++step) {
        for (double a : {up, down})
            if (std::trunc(a * s) != std::trunc(a * hi)) return a;
        up = std::nextafter(up, HUGE_VAL);
        down = std::nextafter(down, -HUGE_VAL);
    }
    return 0.0;
}

// Deterministic parameters for the short random sweep of every kind.
struct Draws {
    uint64_t state;
    double unit() {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1p-53;
    }
};

std::vector<Case> cases() {
    std::vector<Case> c = {
        // Samples whose exact values are whole numbers: peaks of +-1, zeros.
        {"PeaksAtAQuarterOfTheRate", [] { return tone(44100, 20000, 11025.0, 32767.0, 0.0); }},
        {"PeaksAtAnEighthOfTheRate", [] { return signal(1, 20000, 48000, 20000, 6000.0f, 0.0f); }},
        {"OneKilohertzAtEightKilohertz", [] { return tone(8000, 20000, 1000.0, 1000.0, 0.0); }},
        {"ProductOfQuarterAndEighthRates", [] { return signal(4, 20000, 8000, 32767, 2000.0f, 1000.0f); }},
        {"RationalFrequencyOverRate", [] { return tone(44100, 20000, 1323.0, 30000.0, 0.0); }},
        {"RationalSine", [] { return signal(1, 20000, 48000, 32767, 1000.0f, 90.0f); }},
        // Arguments past the near and the far reduction, within one buffer,
        // and past the kernel's range from the start.
        {"ArgumentsCrossTheNearReduction", [] { return tone(8000, 20000, 200000.0, 20000.0, 0.0); }},
        {"ArgumentsCrossTheKernelsRange", [] { return tone(44100, 70000, 1.0e8, 20000.0, 0.0); }},
        {"HugePhase", [] { return tone(44100, 3000, 440.0, 20000.0, 1.0e12); }},
        {"HugeFrequency", [] { return signal(1, 3000, 3, 32767, 1.0e9f, 0.0f); }},
        // Amplitudes: negative, fractional, past 32 bits, not a number.
        {"NegativeAmplitude", [] { return tone(44100, 5000, 440.0, -32768.0, 10.0); }},
        {"FractionalAmplitude", [] { return tone(44100, 5000, 440.0, 0.75, 0.0); }},
        {"NegativeFractionalAmplitude", [] { return tone(8000, 5000, 1000.0, -1234.5, 45.0); }},
        {"AmplitudePast32Bits", [] { return tone(8000, 5000, 1000.0, 1.0e15, 0.0); }},
        {"AmplitudeAt2To31", [] { return tone(8000, 5000, 1000.0, -2147483648.0, 90.0); }},
        {"NegativeSignalAmplitude", [] { return signal(1, 5000, 8000, -2147483647 - 1, 1000.0f, 0.0f); }},
        {"RateZero", [] { return tone(0, 100, 440.0, 1000.0, 0.0); }},
        {"RateZeroProduct", [] { return signal(4, 100, 0, 1000, 440.0f, 3.0f); }},
        // Both sweep directions.
        {"LinearSweepUp", [] { return signal(5, 20000, 44100, 20000, 100.0f, 8000.0f); }},
        {"LinearSweepDown", [] { return signal(5, 20000, 44100, 20000, 8000.0f, 100.0f); }},
        {"LogSweepUp", [] { return signal(6, 20000, 44100, 20000, 20.0f, 22050.0f); }},
        {"LogSweepDown", [] { return signal(6, 20000, 44100, 20000, 22050.0f, 20.0f); }},
    };
    // Hard to round: an amplitude of 2^60 stores the sine's last bits; the
    // split amplitudes put a whole number between the two candidates.
    const std::vector<double> hard(std::begin(hard_to_round), std::end(hard_to_round));
    c.push_back({"HardToRoundLastBits", [hard] { return sine_samples(hard, 0x1p60); }});
    for (double x : hard_to_round) {
        const std::vector<double> lanes(9, x);
        const double a = amplitude_splitting(x);
        if (a == 0.0) continue;  // the kernel's value is the rounded sine itself
        c.push_back({"HardToRoundSplit_" + std::to_string(c.size()), [lanes, a] { return sine_samples(lanes, a); }});
    }
    // Counts on either side of the lane widths and of the block.
    for (int32_t count : {1, 2, 3, 5, 7, 9, 15, 17, 511, 513, 1027}) {
        const std::string name = "Count" + std::to_string(count);
        c.push_back({name, [count] { return tone(44100, count, 997.0, 32767.0, 33.3); }});
        c.push_back({"Product" + name, [count] { return signal(4, count, 8000, 1000, 440.0f, 3.0f); }});
    }
    // A short random sweep of every sine-based kind.
    Draws d{12345};
    for (int n = 0; n < 6; ++n) {
        const int32_t rate = static_cast<int32_t>(1000 + d.unit() * 95000);
        const int32_t amplitude = static_cast<int32_t>((d.unit() - 0.5) * 80000);
        const float f0 = static_cast<float>(d.unit() * rate), f1 = static_cast<float>(d.unit() * rate);
        const double phase = d.unit() * 720 - 360;
        const std::string suffix = std::to_string(n);
        c.push_back({"RandomTone" + suffix,
                     [=] { return tone(rate, 4000, f0, amplitude + 0.5, phase); }});
        for (int kind : {1, 4, 5, 6})
            c.push_back({"RandomKind" + std::to_string(kind) + "_" + suffix,
                         [=] { return signal(kind, 4000, rate, amplitude, f0, kind == 1 ? 30.0f : f1); }});
    }
    return c;
}

INSTANTIATE_TEST_SUITE_P(Table, EveryLevel, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

// A caller whose rounding is not to nearest, or who flushes subnormals,
// gets the scalar path: the lanes' bracket assumes neither.
TEST(LevelForThisCall, IsTheScalarPathUnderAHostsFloatingPointState) {
    EXPECT_EQ(kelvra::math::level_for_this_call(), kelvra::math::chosen_level());
    const int mode = std::fegetround();
    for (int other : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
        std::fesetround(other);
        const Level level = kelvra::math::level_for_this_call();
        std::fesetround(mode);
        EXPECT_EQ(level, Level::scalar) << other;
    }
    const unsigned state = _mm_getcsr();
    for (unsigned flush : {0x8000u, 0x0040u}) {  // flush to zero, denormals are zero
        _mm_setcsr(state | flush);
        const Level level = kelvra::math::level_for_this_call();
        _mm_setcsr(state);
        EXPECT_EQ(level, Level::scalar) << flush;
    }
}

}  // namespace
