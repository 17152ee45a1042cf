#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "capture/capture.h"
#include "kelvra.h"
#include "support/fake_backend.h"
#include "support/temp_folder.h"

namespace {

namespace fake = kelvra::platform::fake;
using kelvra::test::exists;
using kelvra::test::read_bytes;
using kelvra::test::u16_at;
using kelvra::test::u32_at;
using Strings = std::vector<std::string>;

class FileCapture : public ::testing::Test {
protected:
    void SetUp() override { fake::reset(); }
    std::vector<uint8_t> working_file() const { return read_bytes(folder / "temp.wav"); }

    // in_folder and target are built from folder, so it must stay declared first: members are
    // constructed in this order and destroyed in reverse.
    kelvra::test::TempFolder folder;
    kelvra::test::CurrentDirectory in_folder{folder.path()};
    // The space in the name makes the quotes around the path in the save command matter.
    std::string target = folder / "take one.wav";
};

TEST_F(FileCapture, DrivesTheRecorderInOrder) {
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 1);
    // A recorder that cannot tell its mode or position is taken at its word.
    EXPECT_EQ(fake::state().recorder_calls,
              (Strings{"open temp.wav", "record 60000", "stop", "mode", "position", "save " + target, "close"}));
}

TEST_F(FileCapture, SavesOnlyATakeThatHasComeToRestAndHoldsSamples) {
    const std::string save = "save " + target;
    const struct {
        const char* what;
        Strings mode_replies;
        std::string position_reply;
        int record_result;
        int32_t status;
        Strings calls_after_stop;
        std::vector<uint32_t> settle_sleeps;
    } cases[] = {
        {"at rest at once", {"stopped"}, "2500", 0, 1, {"mode", "position", save, "close"}, {}},
        {"still recording twice", {"recording", "recording", "stopped"}, "2500", 0, 1,
         {"mode", "mode", "mode", "position", save, "close"}, {10, 10}},
        {"empty take", {"stopped"}, "0", 0, 0, {"mode", "position", "close"}, {}},
        {"no input device", {"stopped"}, "0", 294, 0, {"close"}, {}},
    };
    for (const auto& c : cases) {
        SetUp();
        fake::state().mode_replies = c.mode_replies;
        fake::state().position_reply = c.position_reply;
        fake::state().recorder_record_result = c.record_result;
        EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), c.status) << c.what;
        const auto& sent = fake::state().recorder_calls;
        ASSERT_GE(sent.size(), 2u) << c.what;
        const auto after_record = sent.begin() + 2;
        const auto after_stop = after_record + (after_record != sent.end() && *after_record == "stop");
        EXPECT_EQ(Strings(after_stop, sent.end()), c.calls_after_stop) << c.what;
        std::vector<uint32_t> sleeps = fake::state().sleeps;
        if (c.record_result == 0) {
            ASSERT_FALSE(sleeps.empty()) << c.what;
            EXPECT_EQ(sleeps.front(), 2046u) << c.what;
            sleeps.erase(sleeps.begin());
        }
        EXPECT_EQ(sleeps, c.settle_sleeps) << c.what;
    }
}

TEST_F(FileCapture, ADeviceThatNeverComesToRestIsClosedWithinItsBound) {
    fake::state().mode_replies = {"recording"};
    fake::state().position_reply = "2500";
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 0);
    EXPECT_EQ(fake::state().recorder_calls.back(), "close");
    for (const auto& call : fake::state().recorder_calls) EXPECT_NE(call.rfind("save ", 0), 0u) << call;
    // The timed wait, then the settling steps: three seconds of them.
    const auto& sleeps = fake::state().sleeps;
    ASSERT_EQ(sleeps.size(), 301u);
    EXPECT_EQ(fake::state().clock_ms, 2046u + 3000u);
}

TEST_F(FileCapture, WorkingFileIsAHeaderOnlyWavOfTheFormat) {
    Recordflie(target.c_str(), 11025, 512);
    const auto header = working_file();
    ASSERT_EQ(header.size(), 44u);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
    // The sizes describe the take to come, not the 44 bytes present: 512 samples of 2 bytes are
    // 1024, and the RIFF size adds the 36 header bytes that follow its own field.
    EXPECT_EQ(u32_at(header, 4), 1060u);
    EXPECT_EQ(u16_at(header, 20), 1);
    EXPECT_EQ(u16_at(header, 22), 1);
    EXPECT_EQ(u32_at(header, 24), 11025u);
    EXPECT_EQ(u32_at(header, 28), 22050u);
    EXPECT_EQ(u16_at(header, 32), 2);
    EXPECT_EQ(u16_at(header, 34), 16);
    EXPECT_EQ(u32_at(header, 40), 1024u);
}

TEST_F(FileCapture, WaitsTwoSecondsPlusTheLengthTruncated) {
    const struct {
        int32_t rate, samples;
        uint32_t wait;
    } cases[] = {{11025, 512, 2046}, {5010, 5010, 2999}, {44100, 512, 2011}, {5000, 64535, 14907}};
    // 5010 samples at 5010 Hz last exactly one second, yet 2999 is expected: the fractional result
    // falls just under and is cut. Exact integer arithmetic would give 3000 and fail this case.
    for (const auto& c : cases) {
        EXPECT_EQ(kelvra::capture::file_wait_ms(c.rate, c.samples), c.wait);
        SetUp();
        Recordflie(target.c_str(), c.rate, c.samples);
        EXPECT_EQ(fake::state().sleeps, std::vector<uint32_t>{c.wait}) << c.rate << " " << c.samples;
    }
}

TEST_F(FileCapture, ClampsRateAndLength) {
    const struct {
        // Both ends of each range are accepted: 5000 to 44100 Hz and 512 to 64535 samples. A value
        // outside is replaced by the default, 11025 or 512, not by the nearest limit, so 44101
        // becomes 11025.
        int32_t rate, samples, used_rate, used_samples;
    } cases[] = {{4999, 1000, 11025, 1000}, {44101, 1000, 11025, 1000}, {5000, 1000, 5000, 1000},
                 {44100, 1000, 44100, 1000}, {8000, 511, 8000, 512},     {8000, 64536, 8000, 512},
                 {8000, 512, 8000, 512},     {8000, 64535, 8000, 64535}};
    for (const auto& c : cases) {
        Recordflie(target.c_str(), c.rate, c.samples);
        const auto header = working_file();
        EXPECT_EQ(u32_at(header, 24), static_cast<uint32_t>(c.used_rate)) << c.rate;
        EXPECT_EQ(u32_at(header, 40), 2u * c.used_samples) << c.samples;
    }
}

TEST_F(FileCapture, OpenFailureReturnsZeroAfterWritingTheWorkingFile) {
    fake::state().recorder_open_result = 275;
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 0);
    EXPECT_EQ(fake::state().recorder_calls, Strings{"open temp.wav"});
    EXPECT_EQ(working_file().size(), 44u);
    EXPECT_TRUE(fake::state().sleeps.empty());
}

TEST_F(FileCapture, ATakeThatCannotBeSavedReturnsZero) {
    fake::state().recorder_save_result = 356;
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 0);
    // The recorder is closed all the same.
    EXPECT_EQ(fake::state().recorder_calls.back(), "close");
}

TEST_F(FileCapture, AWorkingFileTheDeviceStillHoldsServesWhenItSaysTheSame) {
    // The first take leaves the header for 11025 Hz and 512 samples; the device keeps the file.
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 1);
    const auto header = working_file();
    fake::state().held_regular_path = "temp.wav";
    const struct {
        int32_t rate, samples, status;
    } cases[] = {{11025, 512, 1}, {11025, 600, 0}, {22050, 512, 0}, {4999, 511, 1}};
    for (const auto& c : cases) {
        fake::state().recorder_calls.clear();
        EXPECT_EQ(Recordflie(target.c_str(), c.rate, c.samples), c.status) << c.rate << " " << c.samples;
        EXPECT_EQ(fake::state().recorder_calls.empty(), c.status == 0) << c.rate << " " << c.samples;
        EXPECT_EQ(working_file(), header);
    }
    // A file that says more than the header is not the device's working file.
    fake::state().held_regular_path.clear();
    auto longer = header;
    longer.push_back(0);
    kelvra::test::write_bytes(folder / "temp.wav", longer);
    fake::state().held_regular_path = "temp.wav";
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 0);
}

TEST_F(FileCapture, UnwritableCurrentDirectorySendsNothing) {
    // A removed current directory refuses new files even to the superuser.
    kelvra::test::TempFolder doomed;
    kelvra::test::CurrentDirectory in_doomed(doomed.path());
    ASSERT_EQ(rmdir(doomed.path().c_str()), 0);
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 0);
    EXPECT_TRUE(fake::state().recorder_calls.empty());
}

TEST_F(FileCapture, RefusesAPathThatCannotTravelInTheCommand) {
    fake::state().path_limit = 300;
    const std::string cases[] = {folder / "a\"b.wav", folder / ("x" + std::string(300, 'y') + ".wav"),
                                 std::string(301, 'z'), "\""};
    for (const auto& path : cases) {
        SetUp();
        fake::state().path_limit = 300;
        EXPECT_EQ(Recordflie(path.c_str(), 11025, 512), 0) << path;
        EXPECT_TRUE(fake::state().recorder_calls.empty()) << path;
        EXPECT_FALSE(exists(folder / "temp.wav")) << path;
    }
}

TEST_F(FileCapture, LongPathsWithinTheLimitAreSaved) {
    fake::state().path_limit = 300;
    for (const std::string& path : {std::string(120, 'a'), std::string(300, 'b')}) {
        SetUp();
        fake::state().path_limit = 300;
        EXPECT_EQ(Recordflie(path.c_str(), 11025, 512), 1) << path.size();
        ASSERT_EQ(fake::state().recorder_calls.size(), 7u);
        EXPECT_EQ(fake::state().recorder_calls[5], "save " + path);
    }
}

}  // namespace
