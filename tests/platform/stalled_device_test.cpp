#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "kelvra.h"
#include "support/alsa_home.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

template <typename Call>
double milliseconds_taken(Call call) {
    const auto began = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
}

// The default device writes into a FIFO that is open but never read: once
// its few kilobytes are full, the device's writes block and it takes nothing
// more. The players' threads stay stuck until the FIFO goes.
class StalledDevice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);
        fcntl(reader, F_SETPIPE_SZ, 4096);
    }
    // The stuck writes fail once no one can read; the library's threads take
    // no SIGPIPE for them, so the test lives on to end normally.
    void TearDown() override {
        if (reader >= 0) close(reader);
        std::this_thread::sleep_for(100ms);
        EXPECT_NE(stopplay(), 0);
    }

    TempFolder folder;
    std::string fifo = folder / "stuck";
    AlsaHome home{folder, file_device(fifo, folder / "captured.raw")};
    int reader = -1;
    std::vector<int16_t> second = std::vector<int16_t>(8000, 3000);  // 16 kB: more than the FIFO holds
};

TEST_F(StalledDevice, StopAndReplaceReturnAtOnce) {
    const std::string sound = folder / "second.wav";
    ASSERT_EQ(savewav16(sound.c_str(), 1, 8000, 8000, second.data(), second.data()), 1);
    double worst_play = 0, worst_stop = 0;
    for (int round = 0; round < 10; ++round) {
        for (int32_t mode : {1, 0}) {
            worst_play = std::max(worst_play, milliseconds_taken([&] { EXPECT_NE(Playfile(sound.c_str(), mode), 0); }));
            std::this_thread::sleep_for(20ms);  // the thread is stuck in the device by now
        }
        worst_stop = std::max(worst_stop, milliseconds_taken([] { EXPECT_NE(stopplay(), 0); }));
    }
    std::printf("stalled device: Playfile returned after %.1f ms, stopplay after %.1f ms (worst of 20 and 10)\n",
                worst_play, worst_stop);
    EXPECT_LT(worst_play, 100);
    EXPECT_LT(worst_stop, 100);
}

TEST_F(StalledDevice, PlaymonoReplacesAStalledSoundAtOnce) {
    double worst = 0;
    for (int round = 0; round < 10; ++round) {
        // The files alternate: the first call returns the deletion of the
        // absent second file, then Playfile's result and the deletion's in turn.
        const int32_t expected = round == 0 ? -1 : round % 2 == 1 ? 1 : 0;
        worst = std::max(worst, milliseconds_taken([&] {
            EXPECT_EQ(playmono(1, 8000, static_cast<int32_t>(second.size()), second.data()), expected) << round;
        }));
        std::this_thread::sleep_for(20ms);
    }
    std::printf("stalled device: playmono returned after %.1f ms (worst of 10)\n", worst);
    EXPECT_LT(worst, 100);
}

}  // namespace
