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

    kelvra::test::TempFolder folder;
    kelvra::test::CurrentDirectory in_folder{folder.path()};
    std::string target = folder / "take one.wav";
};

TEST_F(FileCapture, SendsTheCommandsInOrder) {
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 1);
    EXPECT_EQ(fake::state().commands,
              (Strings{"open temp.wav alias capture", "record capture from 0 to 60000", "stop capture",
                       "save capture \"" + target + "\"", "close capture"}));
    EXPECT_EQ(fake::state().reply_sizes, (std::vector<unsigned>{80, 80, 0, 0, 0}));
}

TEST_F(FileCapture, WorkingFileIsAHeaderOnlyWavOfTheFormat) {
    Recordflie(target.c_str(), 11025, 512);
    const auto header = working_file();
    ASSERT_EQ(header.size(), 44u);
    EXPECT_EQ(std::string(header.begin(), header.begin() + 4), "RIFF");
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
    for (const auto& c : cases) {
        EXPECT_EQ(kelvra::capture::file_wait_ms(c.rate, c.samples), c.wait);
        SetUp();
        Recordflie(target.c_str(), c.rate, c.samples);
        EXPECT_EQ(fake::state().sleeps, std::vector<uint32_t>{c.wait}) << c.rate << " " << c.samples;
    }
}

TEST_F(FileCapture, ClampsRateAndLength) {
    const struct {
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
    fake::state().open_command_result = 275;
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 0);
    EXPECT_EQ(fake::state().commands, Strings{"open temp.wav alias capture"});
    EXPECT_EQ(working_file().size(), 44u);
    EXPECT_TRUE(fake::state().sleeps.empty());
}

TEST_F(FileCapture, ATakeThatCannotBeSavedReturnsZero) {
    fake::state().save_command_result = 356;
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 0);
    // The alias is closed all the same.
    ASSERT_EQ(fake::state().commands.size(), 5u);
    EXPECT_EQ(fake::state().commands.back(), "close capture");
}

TEST_F(FileCapture, UnwritableCurrentDirectorySendsNothing) {
    // A removed current directory refuses new files even to the superuser.
    kelvra::test::TempFolder doomed;
    kelvra::test::CurrentDirectory in_doomed(doomed.path());
    ASSERT_EQ(rmdir(doomed.path().c_str()), 0);
    EXPECT_EQ(Recordflie(target.c_str(), 11025, 512), 0);
    EXPECT_TRUE(fake::state().commands.empty());
}

TEST_F(FileCapture, RefusesAPathThatCannotTravelInTheCommand) {
    fake::state().path_limit = 300;
    const std::string cases[] = {folder / "a\"b.wav", folder / ("x" + std::string(300, 'y') + ".wav"),
                                 std::string(301, 'z'), "\""};
    for (const auto& path : cases) {
        SetUp();
        fake::state().path_limit = 300;
        EXPECT_EQ(Recordflie(path.c_str(), 11025, 512), 0) << path;
        EXPECT_TRUE(fake::state().commands.empty()) << path;
        EXPECT_FALSE(exists(folder / "temp.wav")) << path;
    }
}

TEST_F(FileCapture, LongPathsWithinTheLimitAreSaved) {
    fake::state().path_limit = 300;
    for (const std::string& path : {std::string(120, 'a'), std::string(300, 'b')}) {
        SetUp();
        fake::state().path_limit = 300;
        EXPECT_EQ(Recordflie(path.c_str(), 11025, 512), 1) << path.size();
        ASSERT_EQ(fake::state().commands.size(), 5u);
        EXPECT_EQ(fake::state().commands[3], "save capture \"" + path + "\"");
    }
}

}  // namespace
