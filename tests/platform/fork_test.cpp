#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "kelvra.h"
#include "support/alsa_home.h"
#include "support/forked_child.h"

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

}  // namespace
