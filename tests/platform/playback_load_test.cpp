#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "kelvra.h"
#include "support/alsa_home.h"

namespace {

using namespace kelvra::test;

class PlaybackLoad : public ::testing::Test {
protected:
    TempFolder folder;
    AlsaHome home{folder, null_device()};
    std::vector<int16_t> tone = std::vector<int16_t>(441, 2000);
};

TEST_F(PlaybackLoad, AThousandRapidPlaymonoCallsAreAllAccepted) {
    for (int i = 0; i < 1000; ++i) {
        // Calls alternate: the first file (returning the deletion of the second) and the second (returning Playfile).
        const int32_t expected = i == 0 ? -1 : i % 2 == 1 ? 1 : 0;
        ASSERT_EQ(playmono(i % 3 == 0 ? 0 : 1, 44100, static_cast<int32_t>(tone.size()), tone.data()), expected) << i;
    }
    EXPECT_NE(stopplay(), 0);
}

TEST_F(PlaybackLoad, StopplayFromAnotherThreadWhileLoopsStart) {
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        while (!done) stopplay();
    });
    for (int i = 0; i < 200; ++i) playmono(0, 8000, static_cast<int32_t>(tone.size()), tone.data());
    done = true;
    stopper.join();
    EXPECT_NE(stopplay(), 0);
}

TEST_F(PlaybackLoad, StopplayFromAnotherThreadEndsALoop) {
    ASSERT_EQ(playmono(0, 8000, static_cast<int32_t>(tone.size()), tone.data()), -1);
    int32_t stopped = 0;
    std::thread([&] { stopped = stopplay(); }).join();
    EXPECT_NE(stopped, 0);
    // The player is free for the next sound.
    EXPECT_EQ(playmono(1, 8000, static_cast<int32_t>(tone.size()), tone.data()), 1);
}

}  // namespace
