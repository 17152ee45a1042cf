#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "file_device_output.h"
#include "kelvra.h"
#include "support/alsa_home.h"

// Requests in quick succession, alone and raced by stops from another thread:
// every call returns its result, and the device hears the last sound asked
// for and nothing of those before it. The ThreadSanitizer stage runs these
// as the workload for the player's locking; a hang fails on the test's timeout.
namespace {

using namespace kelvra::test;

class PlaybackLoad : public ::testing::Test {
protected:
    // A tone whose every sample is `level`, so the device's bytes tell whose they are.
    static std::vector<int16_t> tone(int level) { return std::vector<int16_t>(441, static_cast<int16_t>(level)); }

    // Calls alternate the two temporary files: the first returns the deletion of
    // the second (absent at first, -1; then 0), the second returns Playfile's 1.
    static int32_t expected_result(int call) { return call == 0 ? -1 : call % 2 == 1 ? 1 : 0; }

    // Where in what the device received a sample other than `level` lies, or -1.
    std::ptrdiff_t first_foreign_sample(int level) const {
        const auto heard = output_samples(output);
        const auto other = std::find_if(heard.begin(), heard.end(), [&](int16_t s) { return s != level; });
        return other == heard.end() ? -1 : other - heard.begin();
    }

    TempFolder folder;
    std::string output = folder / "played.raw";
    AlsaHome home{folder, file_device(output, folder / "captured.raw")};
};

TEST_F(PlaybackLoad, AThousandRapidCallsEndWithTheLastSound) {
    constexpr int calls = 1000;
    for (int i = 0; i < calls; ++i) {
        const auto samples = tone(i + 1);
        ASSERT_EQ(playmono(i % 3 == 0 ? 0 : 1, 44100, static_cast<int32_t>(samples.size()), samples.data()),
                  expected_result(i))
            << i;
    }
    // The last call loops: the device hears its tone again and again, and only it.
    static_assert((calls - 1) % 3 == 0, "the last call must loop");
    ASSERT_TRUE(wait_for_output(output, 3 * 441 * 2)) << "the last sound does not play";
    EXPECT_NE(stopplay(), 0);
    EXPECT_EQ(first_foreign_sample(calls), -1);
}

TEST_F(PlaybackLoad, StopsFromAnotherThreadWhileLoopsStart) {
    std::atomic<bool> done{false};
    std::atomic<int> stops{0}, refused{0};
    std::thread stopper([&] {
        for (; !done; ++stops)
            if (stopplay() == 0) ++refused;
    });
    constexpr int calls = 200;
    for (int i = 0; i < calls; ++i) {
        const auto samples = tone(i + 1);
        EXPECT_EQ(playmono(0, 8000, static_cast<int32_t>(samples.size()), samples.data()), expected_result(i)) << i;
    }
    done = true;
    stopper.join();
    EXPECT_GT(stops, 0);
    EXPECT_EQ(refused, 0);
    // The player came through: one more sound plays once, and it alone reaches the device.
    const auto last = tone(-7);
    ASSERT_EQ(playmono(1, 8000, static_cast<int32_t>(last.size()), last.data()), expected_result(calls));
    ASSERT_TRUE(wait_for_output(output, last.size() * 2)) << "the sound after the race does not play";
    EXPECT_NE(stopplay(), 0);
    EXPECT_EQ(output_samples(output), last);
}

}  // namespace
