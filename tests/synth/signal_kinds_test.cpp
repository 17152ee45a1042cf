/*
 * Checks the samples that data() stores for signal kinds 0 to 6, comparing them with literal
 * values or with formulas computed here in double and passed through to_sample. Calls mostly go
 * through signal(), which supplies a buffer filled with a sentinel. Noise carries state from call
 * to call within a thread, so a test that depends on its starting point runs its calls in order on
 * a fresh thread. The parameterized suites compare long buffers sample by sample and also count,
 * so that a comparison that skipped too much or could not discriminate fails.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "kelvra.h"
#include "synth/sample_conversion.h"

namespace {

using kelvra::synth::to_sample;

// Passes count on unchanged even when it is zero or negative; the returned vector is then empty.
std::vector<int16_t> signal(int32_t kind, int32_t count, int32_t rate, int32_t amplitude, float p0 = 0,
                            float p1 = 0) {
    const float params[2] = {p0, p1};
    // The sentinel makes a sample that data() never stored show up as 0x5A5A instead of a
    // plausible zero.
    std::vector<int16_t> out(count > 0 ? count : 0, 0x5A5A);
    data(kind, count, rate, amplitude, params, out.data());
    return out;
}

// Runs `body` on a thread of its own, whose noise generator starts afresh.
void on_fresh_thread(const std::function<void()>& body) { std::thread(body).join(); }

TEST(Noise, FirstSampleOnAFreshThread) {
    on_fresh_thread([] { EXPECT_EQ(signal(0, 1, 0, 100)[0], 16); });
}

TEST(Noise, EverySampleTakesTwelveFreshDraws) {
    // Reference draws written out from the generator's recurrence.
    std::vector<uint32_t> draws;
    // Unsigned arithmetic keeps the recurrence modulo 2^32. The first step gives 214013 + 2531011
    // = 2745024, whose upper half is 41, the first draw.
    uint32_t state = 1;
    for (int i = 0; i < 12 * 3; ++i) {
        state = state * 214013u + 2531011u;
        draws.push_back((state >> 16) & 0x7FFF);
    }
    // Checks the reference draws themselves first, so a slip in the recurrence is not mistaken for
    // a wrong sample.
    ASSERT_EQ((std::vector<uint32_t>(draws.begin(), draws.begin() + 4)),
              (std::vector<uint32_t>{41, 18467, 6334, 26500}));
    on_fresh_thread([&] {
        const auto s = signal(0, 3, 0, 12345);
        for (int i = 0; i < 3; ++i) {
            double sum = 0;
            for (int d = 0; d < 12; ++d) sum += draws[12 * i + d];
            // Twelve draws of at most 32767 sum to at most 393204, so subtracting half of that,
            // 196602, centres the noise on zero.
            EXPECT_EQ(s[i], to_sample((sum - 196602) * 12345.0 * 1.0172836491999064e-05)) << i;
        }
    });
}

TEST(Noise, StateCarriesAcrossCallsAndZeroAmplitudeStillAdvances) {
    std::vector<int16_t> once, split;
    on_fresh_thread([&] { once = signal(0, 4, 0, 1000); });
    on_fresh_thread([&] {
        // These two silent samples must use up 24 draws; otherwise split would begin at once[0]
        // rather than once[2].
        EXPECT_EQ(signal(0, 2, 0, 0), std::vector<int16_t>(2, 0));
        split = signal(0, 2, 0, 1000);
    });
    EXPECT_EQ(split, std::vector<int16_t>(once.begin() + 2, once.end()));
}

TEST(Noise, EachThreadStartsFromTheInitialState) {
    std::vector<int16_t> a, b;
    signal(0, 7, 0, 1000);  // advance this thread's generator
    // With one state shared by all threads, b would carry on where a stopped and the two would
    // differ.
    on_fresh_thread([&] { a = signal(0, 16, 0, 1000); });
    on_fresh_thread([&] { b = signal(0, 16, 0, 1000); });
    EXPECT_EQ(a, b);
}

TEST(Square, HalfPeriodBelongsToTheLowHalf) {
    // Samples are 0.125 s apart in a period of 1 s, so sample 4 falls exactly on 0.5 and must
    // already be low.
    EXPECT_EQ(signal(2, 8, 8, 100, 1), (std::vector<int16_t>{100, 100, 100, 100, -100, -100, -100, -100}));
}

TEST(Square, LevelsWrapLikeEveryOtherSample) {
    const auto s = signal(2, 8, 8, 40000, 1);
    // 40000 - 65536 = -25536, and in the low half -40000 + 65536 = 25536.
    EXPECT_EQ(s[0], -25536);
    EXPECT_EQ(s[4], 25536);
}

TEST(Square, NotANumberRemainderIsHigh) {
    EXPECT_EQ(signal(2, 3, 0, 100, 1), std::vector<int16_t>(3, 100));
    EXPECT_EQ(signal(2, 3, 8000, 100, 0), std::vector<int16_t>(3, 100));
}

// Sample 4, at -0.5 s, lands on 0.5 and is low; sample 5, at -0.625 s, lands on 0.375 and is high.
TEST(Square, NegativeTimeTakesTheFloorOfTheTurns) {
    // Time runs backwards: floor puts -0.125 s at 0.875 of a period, where truncation would leave -0.125.
    EXPECT_EQ(signal(2, 8, -8, 100, 1), (std::vector<int16_t>{100, -100, -100, -100, -100, 100, 100, 100}));
}

TEST(Triangle, OnePeriodAt8) {
    // The rising half gives 4 * 100 * 0.125 - 100 = -50 at sample 1, the falling half 300 - 4 *
    // 100 * 0.625 = 50 at sample 5. At the half period both formulas give 100.
    EXPECT_EQ(signal(3, 8, 8, 100, 1), (std::vector<int16_t>{-100, -50, 0, 50, 100, 50, 0, -50}));
}

TEST(Triangle, KeepsItsShapePastSample65535) {
    // Two samples per period: even ones sit at the trough, odd ones at the peak.
    const auto s = signal(3, 70001, 2, 100, 1);
    for (int i = 0; i < 70001; ++i) ASSERT_EQ(s[i], i % 2 ? 100 : -100) << i;
}

TEST(Triangle, NotANumberStoresZero) {
    EXPECT_EQ(signal(3, 3, 0, 100, 1), std::vector<int16_t>(3, 0));
    // A frequency of 0 makes the period infinite, and zero whole turns times infinity is not a
    // number.
    EXPECT_EQ(signal(3, 3, 8000, 100, 0), std::vector<int16_t>(3, 0));
}

TEST(TestSignal, UnknownKindsAndEmptyCountsLeaveBufferAndGeneratorUntouched) {
    std::vector<int16_t> fresh, after;
    on_fresh_thread([&] { fresh = signal(0, 4, 0, 1000); });
    on_fresh_thread([&] {
        for (int kind : {7, -1, 100})
            EXPECT_EQ(signal(kind, 4, 8000, 100, 440, 880), std::vector<int16_t>(4, 0x5A5A)) << "kind " << kind;
        for (int kind = 0; kind <= 6; ++kind) {
            for (int count : {0, -3}) {
                const float params[2] = {440, 880};
                // A buffer of its own is needed here, since signal() would return an empty vector
                // for these counts and hide a stray write.
                std::vector<int16_t> buffer(4, 0x5A5A);
                data(kind, count, 8000, 100, params, buffer.data());
                EXPECT_EQ(buffer, std::vector<int16_t>(4, 0x5A5A)) << "kind " << kind << " count " << count;
            }
        }
        // None of these calls drew: the noise still starts where a fresh thread's does.
        after = signal(0, 4, 0, 1000);
    });
    EXPECT_EQ(after, fresh);
}

// The triangle's rule taken step by step, or nothing where the whole periods
// do not fit 64 bits. A remainder that is not a number takes the rising formula.
std::optional<int16_t> triangle_rule(double t, double period, double a) {
    const double turns = t / period;
    // The limit is 2^63. Infinite turns stop here too, but a NaN compares false and goes on to the
    // rising formula.
    if (std::fabs(turns) >= 9223372036854775808.0) return std::nullopt;
    const double r = t - std::trunc(turns) * period;
    const bool rising = r <= period * 0.5 || std::isnan(r);
    return to_sample(rising ? (r * a * 4) / period - a : 3 * a - (r * a * 4) / period);
}

struct TriangleCase {
    const char* name;
    int32_t rate;
    float frequency;
    int32_t amplitude, count;
};

class TriangleRule : public ::testing::TestWithParam<TriangleCase> {};

// Buffers whose whole periods all fit 64 bits take the unchecked loop, the
// others the checked one: both must store what the rule gives.
TEST_P(TriangleRule, EverySampleFollowsTheRule) {
    const TriangleCase& c = GetParam();
    const auto s = signal(3, c.count, c.rate, c.amplitude, c.frequency);
    const double dt = 1.0 / c.rate, period = 1.0 / static_cast<double>(c.frequency);
    int32_t compared = 0;
    for (int32_t i = 0; i < c.count; ++i) {
        // The condition tests whether the rule gave a value, not whether it is nonzero, so an
        // expected sample of 0 is still compared.
        if (const auto expected = triangle_rule(i * dt, period, c.amplitude)) {
            ASSERT_EQ(s[i], *expected) << c.name << " sample " << i;
            ++compared;
        }
    }
    // Guards against passing by skipping. At 1e14 Hz and one sample per second, 2^63 periods are
    // reached near sample 92234, so about 92% of 100000 samples are still compared.
    EXPECT_GT(compared, c.count / 3) << c.name;
}

// The lowest int32_t is written -widest - 1 below, which reaches it without overflow.
constexpr int32_t widest = 2147483647;

INSTANTIATE_TEST_SUITE_P(
    Table, TriangleRule,
    ::testing::Values(TriangleCase{"ManyPeriodsPerSample", 3, 1e9f, widest, 100000},
                      TriangleCase{"NegativeRateManyPeriods", -3, 1e9f, widest, 100000},
                      TriangleCase{"NegativeRate", -8000, 440, 1000, 8000},
                      TriangleCase{"NegativeFrequency", 8000, -440, -widest - 1, 8000},
                      TriangleCase{"WholePeriodsJustWithin64Bits", 1, 1e14f, widest, 92000},
                      // Turns of exact halves and quarters, where rounding to the
                      // nearest whole number and truncating part ways.
                      TriangleCase{"HalfTurnsPerSample", 2, 1.0f, widest, 4000},
                      TriangleCase{"NegativeQuarterTurnsPerSample", -4, 3.0f, 1000, 4000},
                      // Whole periods that pass 2^52, beyond which a double is whole.
                      TriangleCase{"WholePeriodsPast2To52", 1, 3e11f, widest, 30000},
                      TriangleCase{"NegativeWholePeriodsPast2To52", -1, 3e11f, widest, 30000},
                      TriangleCase{"WholePeriodsPast64Bits", 1, 1e14f, widest, 100000},
                      TriangleCase{"NegativeWholePeriodsPast64Bits", -1, 1e14f, widest, 100000}),
    [](const auto& info) { return std::string(info.param.name); });

// Kinds whose formula has a grouping that matters: each is checked against
// its formula in the stated order, at amplitudes where the last bit of the
// arithmetic reaches the stored sample, and against a regrouped formula to
// show the check can tell them apart. The transcendental functions are the
// library's own (signal_math.h), as the last bit depends on them.
struct Ordered {
    const char* name;
    int kind;
    // Kept as float because data() takes float parameters; the test widens these same values to
    // double, so both sides start from identical numbers.
    float p0, p1;
    std::function<double(double A, double f0, double f1, int i, int count, double dt, double twopi)> exact;
    // Equal to exact on paper but rounded differently; it has to differ in at least one sample
    // over all the amplitudes together.
    std::function<double(double A, double f0, double f1, int i, int count, double dt, double twopi)> regrouped;
};

class ArithmeticOrder : public ::testing::TestWithParam<Ordered> {};

TEST_P(ArithmeticOrder, MatchesTheStatedGrouping) {
    const Ordered& c = GetParam();
    const int32_t rate = 8000, count = 100000;
    const double dt = 1.0 / rate, twopi = 8.0 * std::atan(1.0), f0 = c.p0, f1 = c.p1;
    int regrouped_differs = 0;
    // In the sine case the phase nears 78000 radians, where doubles lie about 1.5e-11 apart. Times
    // 2e9 that moves the product by about 0.03, enough to change some truncated samples.
    for (int32_t amplitude : {2000000000, 1000, -7777}) {
        const auto s = signal(c.kind, count, rate, amplitude, c.p0, c.p1);
        for (int i = 0; i < count; ++i) {
            ASSERT_EQ(s[i], to_sample(c.exact(amplitude, f0, f1, i, count, dt, twopi))) << c.name << " sample " << i;
            regrouped_differs += s[i] != to_sample(c.regrouped(amplitude, f0, f1, i, count, dt, twopi));
        }
    }
    EXPECT_GT(regrouped_differs, 0) << c.name << ": the regrouped formula gave the same samples";
}

// This is a rounded double, so multiplying by it can differ in the last bit from dividing by 6.
constexpr double sixth = 1.0 / 6.0;

INSTANTIATE_TEST_SUITE_P(
    Kinds, ArithmeticOrder,
    ::testing::Values(
        Ordered{"Sine", 1, 997.3f, 33.3f,
                [](double A, double f, double ph, int i, int, double dt, double tp) {
                    // The frequency is multiplied by the index before the time step; the regrouped
                    // form below forms the time first.
                    return A * kelvra::math::sine(tp * (f * i * dt + ph * 0.002777777777777778));
                },
                [](double A, double f, double ph, int i, int, double dt, double tp) {
                    return A * kelvra::math::sine(tp * (i * dt * f + ph * 0.002777777777777778));
                }},
        Ordered{"Product", 4, 443.1f, 1201.7f,
                [](double A, double f0, double f1, int i, int, double dt, double tp) {
                    const double t = i * dt;
                    // Each sine's turns are complete before the factor twopi, and the amplitude
                    // comes last.
                    return kelvra::math::sine((f1 * t) * tp) * kelvra::math::sine((f0 * t) * tp) * A;
                },
                [](double A, double f0, double f1, int i, int, double dt, double tp) {
                    const double t = i * dt;
                    return kelvra::math::sine(f1 * (t * tp)) * kelvra::math::sine(f0 * (t * tp)) * A;
                }},
        Ordered{"LinearSweep", 5, 100.5f, 5000.25f,
                [](double A, double f0, double f1, int i, int n, double dt, double tp) {
                    // k is half the sweep's slope, because the phase k * t * t + f0 * t has the
                    // frequency f0 + 2 * k * t. Here n * dt is 12.5 s and k about 196, so the
                    // frequency reaches f1 at the end.
                    const double k = (f1 - f0) * 0.5 / (n * dt), t = i * dt;
                    return A * kelvra::math::sine(((k * t + f0) * t) * tp);
                },
                [](double A, double f0, double f1, int i, int n, double dt, double tp) {
                    const double k = (f1 - f0) * 0.5 / (n * dt), t = i * dt;
                    return A * kelvra::math::sine(tp * (f0 + k * t) * t);
                }},
        Ordered{"LogSweep", 6, 50.0f, 8000.0f,
                [](double A, double f0, double f1, int i, int n, double dt, double tp) {
                    const double l0 = kelvra::math::log_base_ten(f0), span = kelvra::math::log_base_ten(f1) - l0, t = i * dt;
                    // span * i is already a double, so dividing by n is no integer division.
                    // Halfway, at i = 50000, fi is the geometric mean of 50 and 8000, about 632.
                    const double fi = kelvra::math::power_of_ten(l0 + span * i / n);
                    return A * kelvra::math::sine(((fi * sixth) * t) * tp);
                },
                [](double A, double f0, double f1, int i, int n, double dt, double tp) {
                    const double l0 = kelvra::math::log_base_ten(f0), span = kelvra::math::log_base_ten(f1) - l0, t = i * dt;
                    const double fi = kelvra::math::power_of_ten(l0 + span * i / n);
                    return A * kelvra::math::sine(tp * t * fi / 6);
                }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
