#include <gmp.h>
#include <mpfr.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "signal_math.h"

// The library's own routines against MPFR rounded to nearest: every
// argument of every range must give the correctly rounded double; and every
// level's sine kernel, lane by lane, must stay within its stated bound.
namespace {

uint64_t bits_of(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

double double_of(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

// xorshift64*: the same arguments on every run.
struct Arguments {
    uint64_t state;
    uint64_t next() {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 2685821657736338717ull;
    }
    double unit() { return (next() >> 11) * 0x1p-53; }
};

enum class Spread { uniform, by_exponent, near_steps, near_half_turns, near_half_power_steps, near_integers, floats };

struct Range {
    const char* name;
    int function;  // 0: sine, 1: power of ten, 2: log base ten
    double low, high;
    Spread spread;
    long count;  // arguments in the default run
};

void PrintTo(const Range& r, std::ostream* os) { *os << r.name; }

void set_pi(mpfr_t v) { mpfr_const_pi(v, MPFR_RNDN); }
void set_log10_of_two(mpfr_t v) {
    static mpfr_t log10_of_two;  // once: a logarithm to 2000 bits is slow
    static bool ready = false;
    if (!ready) {
        mpfr_init2(log10_of_two, 2000);
        mpfr_set_ui(log10_of_two, 2, MPFR_RNDN);
        mpfr_log10(log10_of_two, log10_of_two, MPFR_RNDN);
        ready = true;
    }
    mpfr_set(v, log10_of_two, MPFR_RNDN);
}

// The double nearest k c / 2^halvings + offset, c the constant set_c gives.
double nearest_to_multiple(void (*set_c)(mpfr_t), double k, unsigned halvings, double offset) {
    mpfr_t v;
    mpfr_init2(v, 2000);
    set_c(v);
    mpfr_mul_d(v, v, k, MPFR_RNDN);
    mpfr_div_2ui(v, v, halvings, MPFR_RNDN);
    mpfr_add_d(v, v, offset, MPFR_RNDN);
    const double x = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clear(v);
    return x;
}

double draw(Arguments& g, const Range& r) {
    switch (r.spread) {
        case Spread::uniform: return r.low + (r.high - r.low) * g.unit();
        case Spread::by_exponent: {
            // Every binary order of magnitude between low and high alike.
            const double l = std::log2(r.low), h = std::log2(r.high);
            return std::exp2(l + (h - l) * g.unit());
        }
        case Spread::near_steps: {
            // Doubles next to a whole number of steps of pi/512: where the
            // remainder after the reduction by steps of pi/256 is smallest,
            // and halfway between two steps, where the table entry changes.
            const double x = nearest_to_multiple(set_pi, std::floor(r.low + (r.high - r.low) * g.unit()), 9, 0.0);
            return double_of(bits_of(x) + (g.next() % 5) - 2);
        }
        case Spread::near_half_turns: {
            // Doubles at 2^-18 to 2^-62 (or a few units in the last place)
            // from a whole number of quarter turns, pi/2: the peaks and zeros,
            // where the half-turn kernel's n turns and its test of a peak
            // (2^-27 from pi/2) decides.
            const double k = std::floor(r.low + (r.high - r.low) * g.unit());
            const int distance = static_cast<int>(g.next() % 46);
            if (distance < 45) return nearest_to_multiple(set_pi, k, 1, std::ldexp(g.unit() - 0.5, -18 - distance));
            return double_of(bits_of(nearest_to_multiple(set_pi, k, 1, 0.0)) + (g.next() % 9) - 4);
        }
        case Spread::near_half_power_steps: {
            // Doubles a few units in the last place from an odd multiple of
            // log10(2)/32, halfway between two of the fused 10^x kernel's
            // steps: there its reduction leaves the largest |g|, where the
            // series' terms and g's rest in them weigh most.
            const double k = 2.0 * std::floor(r.low + (r.high - r.low) * g.unit()) + 1.0;
            return double_of(bits_of(nearest_to_multiple(set_log10_of_two, k, 5, 0.0)) + (g.next() % 9) - 4);
        }
        case Spread::near_integers: {
            const double n = std::floor(r.low + (r.high - r.low) * g.unit());
            return n + std::ldexp(g.unit() - 0.5, -static_cast<int>(g.next() % 60));
        }
        case Spread::floats: {
            // Positive finite floats, every bit pattern alike: the parameters
            // of the log sweep.
            float f;
            do {
                const uint32_t b = static_cast<uint32_t>(g.next() >> 33);
                std::memcpy(&f, &b, sizeof f);
            } while (!(f > 0.0f && f <= 3.4028234e38f));
            return f;
        }
    }
    return 0.0;
}

double ours(int function, double x) {
    switch (function) {
        case 0: return kelvra::math::sine(x);
        case 1: return kelvra::math::power_of_ten(x);
        default: return kelvra::math::log_base_ten(x);
    }
}

double reference(int function, double x) {
    mpfr_t v;
    mpfr_init2(v, 53);
    mpfr_set_d(v, x, MPFR_RNDN);
    const int inexact = function == 0   ? mpfr_sin(v, v, MPFR_RNDN)
                        : function == 1 ? mpfr_exp10(v, v, MPFR_RNDN)
                                        : mpfr_log10(v, v, MPFR_RNDN);
    mpfr_subnormalize(v, inexact, MPFR_RNDN);
    const double d = mpfr_get_d(v, MPFR_RNDN);
    mpfr_clear(v);
    return d;
}

bool same(double got, double want) { return bits_of(got) == bits_of(want) || (std::isnan(got) && std::isnan(want)); }

using kelvra::math::Level;
constexpr Level levels[] = {Level::scalar, Level::two_lanes, Level::four_lanes, Level::eight_lanes};
const char* const level_names[] = {"scalar", "two lanes", "four lanes", "eight lanes"};

// What the kernels' lanes showed: the largest error seen as a fraction of
// the bound each lane states, |v| 2^-48 + 2^-72 (lane_samples.h), per level.
double largest_share_of_bound[4];

// Every argument in turn in the lanes of every level this CPU runs, each
// with its neighbours of the sequence beside it (mixing the near and far
// reductions, and special arguments with ordinary ones). A lane must serve
// exactly the arguments below the far reduction limit, within its bound,
// and give the correctly rounded sine where it states a bound of 0 (the
// peaks). Returns the lanes that fail.
long kernel_lanes_outside_bound(const std::vector<double>& x, std::string* first_failure) {
    const size_t n = x.size();
    std::vector<double> value(n), bound(n);
    std::unique_ptr<bool[]> served(new bool[n]);
    mpfr_t exact, error;
    mpfr_inits2(256, exact, error, static_cast<mpfr_ptr>(nullptr));
    long failures = 0;
    for (int l = 0; l < 4; ++l) {
        if (!kelvra::math::level_runs_here(levels[l])) continue;
        kelvra::math::quick_sines(levels[l], x.data(), static_cast<int32_t>(n), value.data(), bound.data(),
                                  served.get());
        for (size_t i = 0; i < n; ++i) {
            const bool in_range = std::fabs(x[i]) < kelvra::math::far_reduction_limit;
            bool ok = served[i] == in_range;
            if (ok && in_range && bound[i] == 0.0) {
                ok = same(value[i], reference(0, x[i]));
                ok = ok && std::fabs(value[i]) == 1.0;  // only the peaks state 0
            } else if (ok && in_range) {
                mpfr_set_d(exact, x[i], MPFR_RNDN);
                mpfr_sin(exact, exact, MPFR_RNDN);
                mpfr_sub_d(error, exact, value[i], MPFR_RNDN);
                const double share = std::fabs(mpfr_get_d(error, MPFR_RNDU)) / bound[i];
                if (share > largest_share_of_bound[l]) largest_share_of_bound[l] = share;
                ok = share < 1.0 && bound[i] == std::fabs(value[i]) * 0x1p-48 + 0x1p-72;
            }
            if (!ok && ++failures == 1 && first_failure) {
                char text[200];
                std::snprintf(text, sizeof text, "%s: lane %zu, x = %a gave %a within %a%s", level_names[l], i, x[i],
                              value[i], bound[i], served[i] == in_range ? "" : " (served wrongly)");
                *first_failure = text;
            }
        }
    }
    mpfr_clears(exact, error, static_cast<mpfr_ptr>(nullptr));
    return failures;
}

// Every argument of 10^x in turn through every level's lanes (the lane
// takes its quick evaluation where that rounds, power_of_ten() elsewhere):
// each must give the correctly rounded power. Returns the lanes that fail.
long power_lanes_wrong(const std::vector<double>& x, std::string* first_failure) {
    std::vector<double> got(x.size());
    long failures = 0;
    for (int l = 0; l < 4; ++l) {
        if (!kelvra::math::level_runs_here(levels[l])) continue;
        kelvra::math::use_level(levels[l]);
        kelvra::math::store_powers_of_ten(x.data(), static_cast<int32_t>(x.size()), got.data());
        kelvra::math::use_level(kelvra::math::chosen_level());
        for (size_t i = 0; i < x.size(); ++i) {
            if (same(got[i], reference(1, x[i]))) continue;
            if (++failures == 1 && first_failure) {
                char text[160];
                std::snprintf(text, sizeof text, "%s: lane %zu, 10^%a gave %a", level_names[l], i, x[i], got[i]);
                *first_failure = text;
            }
        }
    }
    return failures;
}

// Arguments of 10^x whose quick evaluation cannot round and whose quick
// value, rounded, is wrong (found against MPFR among 121 million): without
// the full-precision evaluation they fail.
constexpr double hard_powers_of_ten[] = {
    -0x1.14c833711c11ap+8, -0x1.0b763e928d84bp+8, -0x1.414a754afcfa7p+5, 0x1.2591cafbe2dc4p+7,
    0x1.de145efa817b9p+7,  0x1.1b1912b3ef61ep+2,  0x1.1216cd657dd81p+6,  0x1.aece3b483c893p+6,
    -0x1.e2d87a0277331p+7, 0x1.bde75436734f8p+5,  0x1.ef9e6c7d756c3p+5,  -0x1.1f4e97ac8a653p+8,
    0x1.314fae00e0d26p+6,  -0x1.cc3475fa2f232p+7, -0x1.bc6e3a23ad41bp+5, 0x1.068112d03d697p+6};

// Arguments of 10^x whose value in the fused lanes (four and eight), rounded,
// is wrong, that value lying 2^-69.4 to 2^-69.9 of it past the midpoint
// (found against MPFR among 300 million, half next to half steps): a lane
// stating a bound that small or smaller serves them wrongly.
constexpr double hard_fused_powers_of_ten[] = {
    -0x1.1a1a4cd1f3d31p+6, 0x1.f467eaaddfeffp+7,  -0x1.1c490302291d3p+6, 0x1.505836332f2e1p+7,
    -0x1.58cfa0b01d4d1p+7, 0x1.ced096fe1a85fp+7,  -0x1.edf3dd357bc68p+6, -0x1.eb8b5acb688bap+6,
    0x1.2cc6a80a80785p+8,  -0x1.3197acdea7543p+8, -0x1.e905f2447b49dp+4, -0x1.c03bd15fb5cddp+3};

long scale() {
    const char* s = std::getenv("KELVRA_ACCURACY_SCALE");
    const long n = s ? std::atol(s) : 1;
    return n > 0 ? n : 1;
}

class CorrectlyRounded : public ::testing::TestWithParam<Range> {};

TEST_P(CorrectlyRounded, OverTheRange) {
    static bool exponent_range_set = false;
    if (!exponent_range_set) {
        // Doubles' exponent range, so that subnormal results round as doubles do.
        mpfr_set_emin(-1073);
        mpfr_set_emax(1024);
        exponent_range_set = true;
    }
    const Range& r = GetParam();
    Arguments g{0x9E3779B97F4A7C15ull ^ std::hash<std::string>{}(r.name)};
    const long count = r.count * scale();
    long wrong = 0, lanes_wrong = 0;
    std::vector<double> sines;
    std::string lane_failure;
    for (long i = 0; i < count; ++i) {
        const double x = draw(g, r);
        const double got = ours(r.function, x), want = reference(r.function, x);
        if (!same(got, want)) {
            if (++wrong <= 5) ADD_FAILURE() << r.name << ": x = " << std::hexfloat << x << " gave " << got << ", not " << want;
        }
        // Sines and powers also go through every level's lanes, in the order drawn.
        if (r.function != 2) sines.push_back(x);
        if (sines.size() == 4096 || (i + 1 == count && !sines.empty())) {
            std::string* failure = lane_failure.empty() ? &lane_failure : nullptr;
            lanes_wrong += r.function == 0 ? kernel_lanes_outside_bound(sines, failure) : power_lanes_wrong(sines, failure);
            sines.clear();
        }
    }
    EXPECT_EQ(wrong, 0) << r.name << ": " << wrong << " of " << count << " arguments";
    EXPECT_EQ(lanes_wrong, 0) << r.name << ": " << lanes_wrong << " lanes outside the bound; first " << lane_failure;
    // The long run says what it covered.
    if (scale() > 1) {
        std::printf("%s: %ld of %ld arguments correctly rounded", r.name, count - wrong, count);
        if (r.function == 0) {
            std::printf(", every level's lanes within the bound (largest error seen, as a share of it:");
            for (int l = 0; l < 4; ++l)
                if (kelvra::math::level_runs_here(levels[l]))
                    std::printf(" %s %.3g", level_names[l], largest_share_of_bound[l]);
            std::printf(")");
        }
        if (r.function == 1) std::printf(", alone and in every level's lanes");
        std::printf("\n");
    }
}

constexpr double max_double = 1.7976931348623157e308;

INSTANTIATE_TEST_SUITE_P(
    Table, CorrectlyRounded,
    ::testing::Values(
        Range{"SineSmall", 0, 0x1p-40, 0x1p-8, Spread::by_exponent, 200000},
        Range{"SineFirstTurn", 0, 0.0, 6.2831853071795862, Spread::uniform, 400000},
        Range{"SineSignals", 0, -1.0e7, 1.0e7, Spread::uniform, 400000},
        Range{"SineUpToFarReductionLimit", 0, 1.0, 8.0e8, Spread::by_exponent, 200000},
        Range{"SineNearStepsBelowFarReductionLimit", 0, 1.0, 1.6e11, Spread::near_steps, 100000},
        Range{"SineNearHalfTurns", 0, 0.0, 2.0e4, Spread::near_half_turns, 100000},
        Range{"SineNearHalfTurnsBelowFarReductionLimit", 0, 2.0e4, 5.1e8, Spread::near_half_turns, 100000},
        Range{"SineLarge", 0, 8.0e8, 1.0e22, Spread::by_exponent, 50000},
        Range{"SineHuge", 0, 1.0e22, max_double, Spread::by_exponent, 20000},
        Range{"SineNearStepsHuge", 0, 1.0e12, 1.0e300, Spread::near_steps, 3000},
        Range{"PowerOfTenSweeps", 1, -45.0, 39.0, Spread::uniform, 400000},
        Range{"PowerOfTenWide", 1, -330.0, 310.0, Spread::uniform, 200000},
        Range{"PowerOfTenNearIntegers", 1, -330.0, 310.0, Spread::near_integers, 100000},
        // Half steps k + 1/2 of log10(2)/16 up to the kernel's limit 307 (16317.3 steps) and past it.
        Range{"PowerOfTenNearHalfSteps", 1, -16350.0, 16350.0, Spread::near_half_power_steps, 100000},
        Range{"PowerOfTenSmall", 1, 0x1p-60, 0x1p-4, Spread::by_exponent, 100000},
        Range{"LogOfFloats", 2, 0.0, 0.0, Spread::floats, 100000},
        Range{"LogWide", 2, 0x1p-1074, max_double, Spread::by_exponent, 100000},
        Range{"LogNearOne", 2, 0.5, 2.0, Spread::uniform, 100000}),
    [](const auto& info) { return std::string(info.param.name); });

// Arguments with known answers or known traps.
TEST(CorrectlyRoundedAt, SpecialArguments) {
    using kelvra::math::log_base_ten;
    using kelvra::math::power_of_ten;
    using kelvra::math::sine;
    for (int k = 0; k <= 22; ++k) {
        const double exact = std::pow(10.0, k);  // exact below 10^23
        EXPECT_EQ(power_of_ten(k), exact) << k;
        EXPECT_EQ(log_base_ten(exact), k) << k;
    }
    EXPECT_EQ(power_of_ten(23.0), 1e23);  // halfway between two doubles
    EXPECT_EQ(power_of_ten(-HUGE_VAL), 0.0);
    EXPECT_EQ(power_of_ten(HUGE_VAL), HUGE_VAL);
    EXPECT_TRUE(std::isnan(power_of_ten(NAN)));
    EXPECT_EQ(log_base_ten(0.0), -HUGE_VAL);
    EXPECT_EQ(log_base_ten(HUGE_VAL), HUGE_VAL);
    EXPECT_TRUE(std::isnan(log_base_ten(-1.0)));
    EXPECT_TRUE(std::isnan(sine(HUGE_VAL)));
    EXPECT_TRUE(std::isnan(sine(NAN)));
    EXPECT_EQ(bits_of(sine(-0.0)), bits_of(-0.0));
    // The double closest to a multiple of pi/2 and a few of its neighbours in
    // that respect.
    for (double x : {0x1.6ac5b262ca1ffp+849, 0x1.8a5b8f2a18bfep+80, 0x1.35ac9f42f8a1cp+35, 0x1.921fb54442d18p+0,
                     0x1.921fb54442d18p+1, 0x1.2d97c7f3321d2p+2, 22.0, 355.0, 0x1p1023, max_double})
        EXPECT_EQ(bits_of(sine(x)), bits_of(reference(0, x))) << std::hexfloat << x;
    // In the lanes, each of the special arguments on either side of an
    // ordinary one and of another special one, at every lane position; pi/4
    // on either side and 3pi/4 lie where a kernel by quadrants turns, pi/2 and
    // 3pi/2 on either side where the half-turn kernel does.
    const double special[] = {0.0, -0.0, 0x1p-30, -0x1p-26, 0x1.921fb54442d18p+1, 0x1.921fb54442d18p-1,
                              0x1.921fb54442d19p-1, 0x1.2d97c7f3321d2p+1, 0x1.921fb54442d18p+0, 0x1.921fb54442d19p+0,
                              -0x1.2d97c7f3321d2p+2, 0x1.2d97c7f3321d1p+2, 0x1.7ffffffffffffp24, 0x1.8p24,
                              0x1.7ffffffffffffp29, 0x1.8p29, -0x1.6ac5b262ca1ffp+849, HUGE_VAL, -HUGE_VAL, NAN};
    std::vector<double> lanes;
    for (double a : special)
        for (double b : {a, 1.0, -3.0e6, 1.0e9, -0.0, double{NAN}})
            for (int position = 0; position < 8; ++position) {
                for (int k = 0; k < 8; ++k) lanes.push_back(k == position ? a : b);
                for (int k = 0; k < 8; ++k) lanes.push_back(k == position ? b : a);
            }
    std::string failure;
    EXPECT_EQ(kernel_lanes_outside_bound(lanes, &failure), 0) << failure;
    // 10^x where only the full-precision evaluation, or only the scalar one, rounds right, alone and in lanes.
    std::vector<double> hard(std::begin(hard_powers_of_ten), std::end(hard_powers_of_ten));
    hard.insert(hard.end(), std::begin(hard_fused_powers_of_ten), std::end(hard_fused_powers_of_ten));
    for (double x : hard) EXPECT_TRUE(same(power_of_ten(x), reference(1, x))) << std::hexfloat << x;
    for (double x : {0.0, -0.0, 23.0, 307.0, -307.0, 308.0, -330.0, 400.0, double{HUGE_VAL}, double{NAN}})
        hard.push_back(x);
    EXPECT_EQ(power_lanes_wrong(hard, &failure), 0) << failure;
}

}  // namespace
