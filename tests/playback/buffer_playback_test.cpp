#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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
    // Every name in the folder: the two temporary files at most, nothing left over.
    std::vector<std::string> names_in_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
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
    EXPECT_TRUE(names_in_folder().empty());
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

TEST_F(BufferPlayback, EveryBufferPlaysWhileThePreviousOneStillSounds) {
    // The player keeps the file of the sound it plays until that is stopped,
    // and no sound ends by itself here: each call comes while the last sounds.
    fake::state().player_holds_its_file = true;
    const struct {
        std::string played;
        int32_t result;
    } expected[] = {{first(), -1}, {second(), 7}, {first(), 0}, {second(), 7}, {first(), 0}, {second(), 7}};
    int16_t call = 0;
    for (const auto& step : expected) {
        const std::vector<int16_t> samples{++call, 0, 0, 0};
        EXPECT_EQ(playmono(call % 2 ? 1 : 0, 8000, 4, samples.data()), step.result) << "call " << call;
        // The sound it replaces was stopped before its file was touched.
        const auto& requests = fake::state().play_requests;
        ASSERT_GE(requests.size(), 2u);
        EXPECT_EQ(requests[requests.size() - 2].path, "") << "call " << call;
        EXPECT_EQ(last_play().path, step.played) << "call " << call;
        EXPECT_EQ(samples_after_header(last_play().file_bytes), samples) << "call " << call;
    }
    EXPECT_EQ(fake::state().play_requests.size(), 2 * std::size(expected));
}

TEST_F(BufferPlayback, AFirstFileHeldByAnotherProgramPlaysThroughTheSecond) {
    kelvra::test::write_bytes(first(), {1, 2, 3});
    fake::state().held_private_name = "temp.wav";
    for (int pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(playmono(1, 8000, 4, tone.data()), 7) << pass;  // played: the player's result
        EXPECT_EQ(last_play().path, second());
        EXPECT_EQ(samples_after_header(last_play().file_bytes), tone);
    }
    EXPECT_EQ(kelvra::test::read_bytes(first()), (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(names_in_folder(), (std::vector<std::string>{"temp.wav", "temp1.wav"}));
}

TEST_F(BufferPlayback, AFileSomeoneIsReadingKeepsTheSamplesItHad) {
    // Another process plays the second file; this one's next call writes that name.
    kelvra::test::write_bytes(first(), {1});
    const std::vector<uint8_t> theirs{'R', 'I', 'F', 'F', 9, 9, 9, 9};
    kelvra::test::write_bytes(second(), theirs);
    std::ifstream their_sound(second(), std::ios::binary);
    ASSERT_TRUE(their_sound);
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), 7);
    EXPECT_EQ(samples_after_header(kelvra::test::read_bytes(second())), tone);
    const std::vector<uint8_t> still_read(std::istreambuf_iterator<char>(their_sound), {});
    EXPECT_EQ(still_read, theirs);
}

TEST_F(BufferPlayback, WithoutAPrivateFolderPlaysNothing) {
    fake::state().private_folder.clear();
    EXPECT_EQ(playmono(1, 8000, 4, tone.data()), 0);
    EXPECT_TRUE(fake::state().play_requests.empty());
}

}  // namespace
