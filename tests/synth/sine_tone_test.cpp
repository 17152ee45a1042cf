#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kelvra.h"
#include "synth/sample_conversion.h"

namespace {

using kelvra::synth::to_sample;

std::vector<int16_t> tone(int32_t rate, int32_t count, double frequency, double amplitude, double phase) {
    std::vector<int16_t> out(count > 0 ? count : 0);
    sinewave(rate, count, out.data(), frequency, amplitude, phase);
    return out;
}

TEST(SineWave, QuarterTurnsAt8000) {
    EXPECT_EQ(tone(8000, 4, 1000, 1000, 0), (std::vector<int16_t>{0, 707, 1000, 707}));
}

TEST(SineWave, NegativeHalfTruncatesTowardZero) {
    const auto s = tone(8000, 8, 1000, 1000, 0);
    EXPECT_EQ(s[5], -707);
    EXPECT_EQ(s[6], -1000);
    EXPECT_EQ(s[7], -707);
}

TEST(SineWave, Phase90StartsAtTheAmplitude) { EXPECT_EQ(tone(44100, 1, 440, 1000, 90)[0], 1000); }

TEST(SineWave, AmplitudeAboveRangeWrapsInsteadOfClipping) {
    EXPECT_EQ(tone(8000, 3, 1000, 40000, 0)[2], -25536);
}

TEST(SineWave, NonPositiveCountLeavesBufferUntouched) {
    for (int32_t count : {0, -1, -100}) {
        std::vector<int16_t> buffer(4, 1234);
        sinewave(8000, count, buffer.data(), 1000, 1000, 0);
        EXPECT_EQ(buffer, std::vector<int16_t>(4, 1234)) << count;
    }
}

TEST(SineWave, ZeroRateStoresZeros) { EXPECT_EQ(tone(0, 5, 1000, 1000, 0), std::vector<int16_t>(5, 0)); }

// The grouping of the arithmetic shows only at huge amplitudes, where the
// last bit of the sine reaches the integer part. The phase's share of a turn
// is a product with the double nearest 1/360, which at some phases (not at
// 33.3 or 90) is not the quotient by 360. The sine is the library's own
// (signal_math.h), the same in every build.
TEST(SineWave, KeepsTheArithmeticOrderAtHugeAmplitudes) {
    const int32_t rate = 44100, count = 4000;
    const double f = 997.3, dt = 1.0 / rate, twopi = 8.0 * std::atan(1.0);
    int regrouped_differs = 0, divided_differs = 0;
    for (double phase : {33.3, 5.5, 13.0, 30.0}) {
        const double p = phase * 0.002777777777777778;
        for (double amplitude : {1e15, 2e9}) {
            const auto s = tone(rate, count, f, amplitude, phase);
            for (int i = 0; i < count; ++i) {
                const double x = kelvra::math::sine(twopi * (i * dt * f + p));
                ASSERT_EQ(s[i], to_sample(x * amplitude))
                    << "sample " << i << " at amplitude " << amplitude << ", phase " << phase;
                regrouped_differs += s[i] != to_sample(kelvra::math::sine(twopi * (f * i * dt + p)) * amplitude);
                divided_differs += s[i] != to_sample(kelvra::math::sine(twopi * (i * dt * f + phase / 360)) * amplitude);
            }
        }
    }
    EXPECT_GT(regrouped_differs, 0) << "the check could not tell the groupings of the time apart";
    EXPECT_GT(divided_differs, 0) << "the check could not tell the product from the quotient";
}

}  // namespace
