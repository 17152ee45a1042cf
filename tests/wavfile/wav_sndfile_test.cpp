/*
 * Writes random samples with savewav16, opens the file with libsndfile and compares format, length
 * and every sample. A mistake shared by this library's own writer and reader would pass a round
 * trip between them, but not this test.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <tuple>
#include <vector>

#include "kelvra.h"
#include "support/random_samples.h"
#include "support/temp_dir.h"

// libsndfile reads what savewav16 wrote: an independent reader of the same bytes.
namespace {

using kelvra::test::random_samples;
using kelvra::test::TempDir;

class WavIndependentReader : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(WavIndependentReader, ReadsWhatSavewav16Wrote) {
    const auto [channels, frames, rate] = GetParam();
    TempDir dir;
    const std::string path = dir.file("r.wav");
    // Different seeds make the channels differ, so swapped or doubled channels are noticed.
    const auto left = random_samples(frames, 1), right = random_samples(frames, 2);
    ASSERT_EQ(savewav16(path.c_str(), channels, rate, frames, left.data(), right.data()), 1);

    // libsndfile expects the format field to be zero when a file is opened for reading.
    SF_INFO info{};
    SNDFILE* sf = sf_open(path.c_str(), SFM_READ, &info);
    ASSERT_NE(sf, nullptr) << sf_strerror(nullptr);
    EXPECT_EQ(info.channels, channels);
    EXPECT_EQ(info.samplerate, rate);
    EXPECT_EQ(info.frames, frames);
    EXPECT_EQ(info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    // The extra element keeps the vector from being empty in the zero-frame cases, so data()
    // points at real storage.
    std::vector<short> interleaved(static_cast<std::size_t>(frames) * channels + 1);
    EXPECT_EQ(sf_readf_short(sf, interleaved.data(), frames), frames);
    sf_close(sf);
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(interleaved[i * channels], left[i]) << i;
        if (channels == 2) {
            ASSERT_EQ(interleaved[i * 2 + 1], right[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, WavIndependentReader,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 7, 70001),
                                            ::testing::Values(8000, 44100)));

}  // namespace
