#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "kelvra.h"
#include "support/alsa_home.h"
#include "support/clocked_device.h"
#include "support/forked_child.h"
#include "support/watched_child.h"

namespace {

using namespace kelvra::test;

// A child forked while a sound plays inherits a copy of the player whose
// thread is not there. What each child does before it exits:
enum class ChildDoes { exit, stopplay, playfile };

TEST(ForkWhilePlaying, NoChildHangs) {
    TempFolder folder;
    // The null device takes samples as fast as they come: the player's thread
    // is always busy, so forks land in every part of its work.
    AlsaHome home{folder, null_device()};
    const std::string loop = folder / "loop.wav", once = folder / "once.wav";
    const std::vector<int16_t> tone(8, 3000);
    ASSERT_EQ(savewav16(loop.c_str(), 1, 8000, 8, tone.data(), tone.data()), 1);
    ASSERT_EQ(savewav16(once.c_str(), 1, 8000, 8, tone.data(), tone.data()), 1);
    ASSERT_NE(Playfile(loop.c_str(), 0), 0);

    const ChildDoes kinds[] = {ChildDoes::exit, ChildDoes::stopplay, ChildDoes::playfile};
    int hung = 0, failed = 0;
    for (int i = 0; i < 1000; ++i) {
        const ChildDoes does = kinds[i % 3];
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int status = 0;
            if (does == ChildDoes::stopplay) status = stopplay() != 0 ? 0 : 3;
            if (does == ChildDoes::playfile) status = Playfile(once.c_str(), 1) != 0 ? 0 : 4;
            std::exit(status);  // runs the library's exit-time clean-up
        }
        const int status = wait_for_child(child, std::chrono::seconds(5));
        hung += status == child_hung;
        failed += status != child_hung && status != 0;
        EXPECT_EQ(status, 0) << "child " << i << " (" << static_cast<int>(does) << ")";
        if (hung + failed > 3) break;
    }
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_NE(stopplay(), 0);  // the parent's player is still its own
}

// A fork while another thread's Playfile is stuck in the device open, which
// holds the device lock: the fork waits a bounded while for it, and not at
// all once the open is known stuck (past its two-second bound). The child
// inherits the device layer with ALSA's own locks possibly taken: its sound
// calls fail at once instead of waiting out their bounds.
struct StuckOpenCase {
    const char* name;
    int fork_after_ms;  // into the stuck open
    double fork_bound_ms;
};
void PrintTo(const StuckOpenCase& c, std::ostream* os) { *os << c.name; }

class ForkWhileAnOpenIsStuck : public ::testing::TestWithParam<StuckOpenCase> {
protected:
    TempFolder folder;
};

TEST_P(ForkWhileAnOpenIsStuck, TheForkIsBoundedAndTheChildFailsAtOnce) {
    const StuckOpenCase& c = GetParam();
    const ChildOutcome out = run_watched(std::chrono::seconds(10), [&](ChildReport& report) {
        ClockedDevice device{folder / "played.raw", folder / "captured.raw", folder / "device.lock"};
        device.open_delay_ms = 6000;
        AlsaHome home{folder, clocked_device(device)};
        const std::string sound = folder / "sound.wav";
        const std::vector<int16_t> tone(800, 3000);
        savewav16(sound.c_str(), 1, 8000, 800, tone.data(), tone.data());
        std::thread stuck([&] { Playfile(sound.c_str(), 1); });
        std::this_thread::sleep_for(std::chrono::milliseconds(c.fork_after_ms));
        pid_t child = 0;
        const double fork_ms = ms_taken([&] { child = fork(); });
        if (child == 0) {
            std::vector<int16_t> buffer(1536);
            const double play_ms = ms_taken([&] { Playfile(sound.c_str(), 1); });
            const double record_ms = ms_taken([&] { recording(8000, 1536, buffer.data()); });
            // The lock its parent's stuck open held is the child's own, free: its forks do not wait for it.
            pid_t grandchild = 0;
            const double child_fork_ms = ms_taken([&] { grandchild = fork(); });
            if (grandchild == 0) _exit(0);
            _exit(play_ms < 500 && record_ms < 500 && child_fork_ms < 250 ? 0 : 3);
        }
        if (fork_ms > c.fork_bound_ms) report.fail("fork took " + std::to_string(fork_ms) + " ms");
        if (child < 0 || wait_for_child(child, std::chrono::seconds(3)) != 0)
            report.fail("the child's sound calls or its own fork did not end at once");
        stuck.detach();
        _exit(0);  // the stuck open is not waited out
    });
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.failures, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, ForkWhileAnOpenIsStuck,
                         ::testing::Values(StuckOpenCase{"WithinTheOpenBound", 500, 1000},
                                           StuckOpenCase{"PastTheOpenBound", 2500, 100}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
