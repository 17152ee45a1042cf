#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "synth/sample_conversion.h"

namespace {

struct Conversion {
    double value;
    int16_t sample;
};

class SampleConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(SampleConversion, TruncatesAndKeepsLow16Bits) {
    EXPECT_EQ(kelvra::synth::to_sample(GetParam().value), GetParam().sample) << GetParam().value;
}

constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, SampleConversion,
    ::testing::Values(Conversion{707.1, 707}, Conversion{-707.1, -707}, Conversion{-0.9, 0},
                      Conversion{32767.99, 32767}, Conversion{32768.0, -32768}, Conversion{40000.0, -25536},
                      Conversion{-40000.0, 25536}, Conversion{65536.5, 0}, Conversion{65537.0, 1},
                      Conversion{4294967297.0, 1},
                      // 2^62 + 3072, exact in a double: its low 16 bits are 3072.
                      Conversion{4611686018427390976.0, 3072}, Conversion{-4611686018427390976.0, -3072},
                      // ±(2^63 - 1024), the doubles nearest the ends of the 64-bit range
                      // that have low bits: 0xFC00 and its negation.
                      Conversion{9223372036854774784.0, -1024}, Conversion{-9223372036854774784.0, 1024},
                      // Just outside the range, values whose low 16 bits are not zero
                      // still store 0: ±(2^63 + 2048), 2^64 - 2048, 2^64 + 4096.
                      Conversion{9223372036854777856.0, 0}, Conversion{-9223372036854777856.0, 0},
                      Conversion{18446744073709549568.0, 0}, Conversion{18446744073709555712.0, 0},
                      Conversion{1e300, 0}, Conversion{-1e300, 0},
                      Conversion{inf, 0}, Conversion{-inf, 0}, Conversion{std::nan(""), 0}));

// The unchecked conversion of values within 2^52, which works in double
// arithmetic past the 32-bit range: it must store what the checked one does.
class UncheckedConversion : public ::testing::TestWithParam<Conversion> {};

TEST_P(UncheckedConversion, StoresWhatTheCheckedOneStores) {
    const Conversion& c = GetParam();
    EXPECT_EQ(kelvra::synth::to_sample(c.value), c.sample) << std::hexfloat << c.value;
    EXPECT_EQ(kelvra::synth::to_sample_in_range(c.value), c.sample) << std::hexfloat << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UncheckedConversion,
    ::testing::Values(Conversion{707.1, 707}, Conversion{-707.9, -707}, Conversion{-0.9, 0}, Conversion{-0.0, 0},
                      Conversion{40000.0, -25536}, Conversion{-40000.0, 25536},
                      // Either side of the 32-bit range: 2^31 - 0.5 keeps 0xFFFF,
                      // 2^31 and 2^31 + 0.5 keep 0; the same negated.
                      Conversion{2147483647.5, -1}, Conversion{2147483648.0, 0}, Conversion{2147483648.5, 0},
                      Conversion{-2147483648.0, 0}, Conversion{-2147483648.5, 0}, Conversion{-2147483649.0, -1},
                      Conversion{-2147483647.5, 1},
                      // 3 * 2^32 + 0x8001 and its negation, with fractions that
                      // truncate toward zero.
                      Conversion{12884934657.75, -32767}, Conversion{-12884934657.75, 32767},
                      Conversion{-12884901888.25, 0}, Conversion{-12884901889.25, -1},
                      // 2^46 - 0.5 and -(2^46 - 0.25): the bound of the triangle's
                      // unchecked loop, and 2^52 - 1 at the bound of the conversion.
                      Conversion{70368744177663.5, -1}, Conversion{-70368744177663.75, 1},
                      Conversion{4503599627370495.0, -1}, Conversion{-4503599627370495.0, 1}));

TEST(SampleConversion, LargeInRangeValuesKeepTheirLowBits) {
    // 2^53 + 12345 * 2 is exact in a double and well inside 64 bits.
    const double value = 9007199254740992.0 + 24690.0;
    EXPECT_EQ(kelvra::synth::to_sample(value), static_cast<int16_t>(24690));
    EXPECT_EQ(kelvra::synth::to_sample(-value), static_cast<int16_t>(-24690));
}

}  // namespace
