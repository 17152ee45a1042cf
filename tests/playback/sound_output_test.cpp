/*
 * Checks against the fake backend which play requests Playfile and stopplay send, and that the
 * player's result comes back unchanged. A stop is a request with an empty path, so Playfile sends
 * two requests and stopplay one.
 */
#include <gtest/gtest.h>

#include "kelvra.h"
#include "support/fake_backend.h"

namespace {

namespace fake = kelvra::platform::fake;

TEST(SoundOutput, PlayfileStopsTheCurrentSoundThenPlays) {
    fake::reset();
    fake::state().play_result = 7;
    EXPECT_EQ(Playfile("/some/file.wav", 1), 7);
    const auto& requests = fake::state().play_requests;
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "");
    EXPECT_FALSE(requests[0].loop);
    EXPECT_EQ(requests[1].path, "/some/file.wav");
}

TEST(SoundOutput, PlayfileReportsARefusal) {
    fake::reset();
    fake::state().play_result = 0;
    EXPECT_EQ(Playfile("missing.wav", 1), 0);
}

TEST(SoundOutput, StopplayReturnsThePlayersResultForTheStop) {
    // 5 would expose a result reduced to 0 or 1.
    for (int result : {0, 1, 5}) {
        fake::reset();
        fake::state().play_result = result;
        EXPECT_EQ(stopplay(), result);
        ASSERT_EQ(fake::state().play_requests.size(), 1u);
        EXPECT_EQ(fake::state().play_requests[0].path, "");
    }
}

}  // namespace
