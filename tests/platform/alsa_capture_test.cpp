#include <gtest/gtest.h>

#include <chrono>

#include "kelvra.h"
#include "support/alsa_home.h"

namespace {

using namespace kelvra::test;

class AlsaCapture : public ::testing::Test {
protected:
    void SetUp() override { write_bytes(input, raw_bytes(samples)); }

    TempFolder folder;
    std::string input = folder / "captured.raw";
    AlsaHome home{folder, file_device(folder / "played.raw", input)};
    CurrentDirectory in_folder{folder.path()};
    std::vector<int16_t> samples = [] {
        std::vector<int16_t> s(4000);
        for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(i * 13 + 1);
        return s;
    }();
};

TEST_F(AlsaCapture, RecordingReturnsTheInputFromSample512On) {
    for (int32_t rate : {8000, 44100}) {
        std::vector<int16_t> buffer(1536);
        ASSERT_EQ(recording(rate, 1536, buffer.data()), 0) << rate;
        EXPECT_EQ(buffer, std::vector<int16_t>(samples.begin() + 512, samples.begin() + 2048)) << rate;
    }
}

TEST_F(AlsaCapture, RecordingLeavesWhatNoCaptureFilledSilent) {
    std::vector<int16_t> buffer(1600, 77);
    ASSERT_EQ(recording(11025, 1600, buffer.data()), 0);
    EXPECT_EQ(buffer[1535], samples[2047]);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin() + 1536, buffer.end()), std::vector<int16_t>(64, 0));
}

TEST_F(AlsaCapture, RecordflieSavesTheInputAsAWav) {
    const std::string target = folder / "with blank.wav";
    ASSERT_EQ(Recordflie(target.c_str(), 8000, 512), 1);
    const auto saved = read_bytes(target);
    ASSERT_GE(saved.size(), 44u);
    EXPECT_EQ(u16_at(saved, 20), 1);
    EXPECT_EQ(u16_at(saved, 22), 1);
    EXPECT_EQ(u32_at(saved, 24), 8000u);
    EXPECT_EQ(u16_at(saved, 34), 16);
    EXPECT_EQ(u32_at(saved, 40), saved.size() - 44);
    // The device keeps no time: it runs through the input, then silence, up to
    // the end the record command set (60000 ms at 8000 samples a second).
    const auto take = samples_after_header(saved);
    ASSERT_EQ(take.size(), 480000u);
    EXPECT_EQ(std::vector<int16_t>(take.begin(), take.begin() + samples.size()), samples);
    EXPECT_EQ(std::vector<int16_t>(take.begin() + samples.size(), take.end()),
              std::vector<int16_t>(take.size() - samples.size(), 0));
    EXPECT_EQ(read_bytes(folder / "temp.wav").size(), 44u);
}

// Exact silence at the start of a capture is not yet the input: up to a tenth
// of a second of it (800 frames at 8000 a second) is held back. Silence that
// comes once the input has begun is the input's, kept whole wherever it falls
// (600 frames cover whole blocks of the reads).
TEST_F(AlsaCapture, RecordingSkipsLeadingSilenceUpToATenthOfASecondButKeepsLaterSilence) {
    struct Case {
        std::size_t leading_zeros;
        std::size_t zeros_kept;
        std::size_t later_zeros;  // after the input's first 1000 samples
    };
    for (const Case c : {Case{1, 0, 0}, Case{300, 0, 0}, Case{800, 0, 0}, Case{900, 100, 0}, Case{0, 0, 600},
                         Case{300, 0, 600}}) {
        std::vector<int16_t> sound(samples.begin(), samples.begin() + 1000);
        sound.insert(sound.end(), c.later_zeros, 0);
        sound.insert(sound.end(), samples.begin() + 1000, samples.end());
        std::vector<int16_t> input_samples(c.leading_zeros, 0);
        input_samples.insert(input_samples.end(), sound.begin(), sound.end());
        write_bytes(input, raw_bytes(input_samples));
        std::vector<int16_t> expected(c.zeros_kept, 0);
        expected.insert(expected.end(), sound.begin(), sound.end());
        std::vector<int16_t> buffer(1536);
        const std::string what = std::to_string(c.leading_zeros) + " leading, " + std::to_string(c.later_zeros) + " later";
        ASSERT_EQ(recording(8000, 1536, buffer.data()), 0) << what;
        EXPECT_EQ(buffer, std::vector<int16_t>(expected.begin() + 512, expected.begin() + 2048)) << what;
    }
}

TEST_F(AlsaCapture, RecordingOfASilentInputIsSilence) {
    write_bytes(input, raw_bytes(std::vector<int16_t>(8000, 0)));
    std::vector<int16_t> buffer(1536, 77);
    const auto began = std::chrono::steady_clock::now();
    ASSERT_EQ(recording(8000, 1536, buffer.data()), 0);
    // Held back without a bound, the silence would never arrive and the call
    // would wait out its three seconds for a late device.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));
    EXPECT_EQ(buffer, std::vector<int16_t>(1536, 0));
}

TEST_F(AlsaCapture, RecordflieTakeBeginsWithTheInputAfterLeadingSilence) {
    std::vector<int16_t> input_samples(300, 0);
    input_samples.insert(input_samples.end(), samples.begin(), samples.end());
    write_bytes(input, raw_bytes(input_samples));
    const std::string target = folder / "take.wav";
    ASSERT_EQ(Recordflie(target.c_str(), 8000, 512), 1);
    const auto take = samples_after_header(read_bytes(target));
    ASSERT_EQ(take.size(), 480000u);
    EXPECT_EQ(std::vector<int16_t>(take.begin(), take.begin() + samples.size()), samples);
}

}  // namespace
