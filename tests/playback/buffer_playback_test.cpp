#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "kelvra.h"
#include "support/fake_backend.h"
#include "support/temp_folder.h"

namespace {

namespace fake = kelvra::platform::fake;
using kelvra::test::exists;
using kelvra::test::samples_after_header;
using kelvra::test::u16_at;

class BufferPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::state().private_folder = folder.path();
        fake::state().play_result = 7;  // distinct from the deletion results
    }
    std::string first() const { return folder / "temp.wav"; }
    std::string second() const { return folder / "temp1.wav"; }
    // The file of the last play request, and whether it loops.
    const fake::PlayRequest& last_play() const { return fake::state().play_requests.back(); }

    kelvra::test::TempFolder folder;
    std::vector<int16_t> tone{100, -200, 300, -400};
};

TEST_F(BufferPlayback, WithNeitherFilePresentPlaysTheFirstAndReturnsMinusOne) {
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), -1);
    ASSERT_EQ(fake::state().play_requests.size(), 2u);
    EXPECT_EQ(fake::state().play_requests[0].path, "");  // the stop comes first
    EXPECT_EQ(last_play().path, first());
    EXPECT_EQ(samples_after_header(last_play().file_bytes), tone);
    EXPECT_TRUE(exists(first()));
    EXPECT_FALSE(exists(second()));
}

TEST_F(BufferPlayback, DeletesTheFirstFileAndReturnsPlayfilesResult) {
    kelvra::test::write_bytes(first(), {1, 2, 3});
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), 7);
    EXPECT_EQ(last_play().path, second());
    EXPECT_EQ(samples_after_header(last_play().file_bytes), tone);
    EXPECT_FALSE(exists(first()));
    EXPECT_TRUE(exists(second()));
}

TEST_F(BufferPlayback, AlternatesTheTwoTemporaryFiles) {
    // Branch A returns the deletion of the second file: -1 when absent, 0 when deleted.
    const struct {
        std::string played;
        int32_t result;
    } expected[] = {{first(), -1}, {second(), 7}, {first(), 0}, {second(), 7}, {first(), 0}};
    for (const auto& call : expected) {
        EXPECT_EQ(playmono(1, 8000, 4, tone.data()), call.result);
        EXPECT_EQ(last_play().path, call.played);
        EXPECT_TRUE(exists(call.played));
        EXPECT_FALSE(exists(call.played == first() ? second() : first()));
    }
}

TEST_F(BufferPlayback, ModeOnePlaysOnceOtherModesLoopWhicheverCallPlays) {
    const std::pair<const char*, std::function<void(int32_t)>> callers[] = {
        {"Playfile", [](int32_t mode) { Playfile("x.wav", mode); }},
        {"playmono", [this](int32_t mode) { playmono(mode, 8000, 4, tone.data()); }},
        {"playstero", [this](int32_t mode) { playstero(mode, 8000, 4, tone.data(), tone.data()); }}};
    for (const auto& [name, play] : callers) {
        for (const auto& [mode, loops] : {std::pair{1, false}, {0, true}, {2, true}, {-1, true}}) {
            // Twice, so that the arrays go through both temporary files.
            for (int pass = 0; pass < 2; ++pass) {
                fake::state().play_requests.clear();
                play(mode);
                ASSERT_EQ(fake::state().play_requests.size(), 2u) << name;
                EXPECT_EQ(last_play().loop, loops) << name << " mode " << mode << " playing " << last_play().path;
            }
        }
    }
}

TEST_F(BufferPlayback, StereoInterleavesLeftAndRight) {
    const std::vector<int16_t> right{1, 2, 3, 4};
    playstero(1, 22050, 4, tone.data(), right.data());
    const auto& bytes = last_play().file_bytes;
    EXPECT_EQ(u16_at(bytes, 22), 2);
    EXPECT_EQ(samples_after_header(bytes), (std::vector<int16_t>{100, 1, -200, 2, 300, 3, -400, 4}));
}

TEST_F(BufferPlayback, StereoWithoutFramesPlaysAHeaderOnlyFile) {
    playstero(1, 22050, 0, tone.data(), tone.data());
    EXPECT_EQ(last_play().path, first());
    EXPECT_EQ(last_play().file_bytes.size(), 44u);
}

TEST_F(BufferPlayback, AFileThatCannotBeWrittenWhollyIsNotPlayed) {
    // A full disk, and a count of frames no WAV header can describe.
    fake::state().private_disk_full = true;
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), 0);
    EXPECT_EQ(playstero(0, 8000, 4, tone.data(), tone.data()), 0);
    fake::state().private_disk_full = false;
    EXPECT_EQ(playstero(1, 8000, INT32_MAX, tone.data(), tone.data()), 0);
    // Each call stopped the current sound and asked for nothing else.
    ASSERT_EQ(fake::state().play_requests.size(), 3u);
    for (const auto& request : fake::state().play_requests) EXPECT_EQ(request.path, "");
    EXPECT_FALSE(exists(first()));
    EXPECT_FALSE(exists(second()));
}

TEST_F(BufferPlayback, AFailedWriteLeavesTheNextCallItsAlternation) {
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), -1);  // plays the first file
    fake::state().private_disk_full = true;
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), 0);  // the second could not be written
    fake::state().private_disk_full = false;
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), -1);  // no file left: the first again
    EXPECT_EQ(last_play().path, first());
    EXPECT_EQ(samples_after_header(last_play().file_bytes), tone);
}

TEST_F(BufferPlayback, WithoutAPrivateFolderPlaysNothing) {
    fake::state().private_folder.clear();
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), 0);
    EXPECT_TRUE(fake::state().play_requests.empty());
}

}  // namespace
