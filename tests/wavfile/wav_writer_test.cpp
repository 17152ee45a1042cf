/*
 * Checks savewav16 from both sides: the files it writes and the calls it must refuse. Written
 * files are compared byte by byte after the 44-byte header or read back, first by openwav and then
 * by the independent reader where there is one. The failure tests expect 0, and where a real path
 * is involved they also check that no file was left there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>
#include <vector>

#include "kelvra.h"
#include "support/random_samples.h"
#include "support/temp_dir.h"
#include "wavfile/independent_wav_reader.h"

namespace {

using kelvra::test::independent_reader_available;
using kelvra::test::IndependentRead;
using kelvra::test::read_bytes;
using kelvra::test::read_independently;
using kelvra::test::random_samples;
using kelvra::test::TempDir;

TEST(SaveWav16, InterleavesStereoLittleEndian) {
    TempDir dir;
    const std::string path = dir.file("s.wav");
    const int16_t left[] = {1, 2, 3}, right[] = {-1, -2, -3};
    ASSERT_EQ(savewav16(path.c_str(), 2, 8000, 3, left, right), 1);
    const auto b = read_bytes(path);
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.end()),
              (std::vector<uint8_t>{0x01, 0x00, 0xFF, 0xFF, 0x02, 0x00, 0xFE, 0xFF, 0x03, 0x00, 0xFD, 0xFF}));
}

// The first file has 44 + 4000 bytes and the second only 50, so overwriting without truncating
// would leave old samples at the end.
TEST(SaveWav16, ReplacesALongerFileOfTheSameName) {
    TempDir dir;
    const std::string path = dir.file("s.wav");
    const auto earlier = random_samples(1000, 4);
    ASSERT_EQ(savewav16(path.c_str(), 2, 44100, 1000, earlier.data(), earlier.data()), 1);
    const int16_t left[] = {1, 2, 3};
    ASSERT_EQ(savewav16(path.c_str(), 1, 8000, 3, left, left), 1);
    const auto b = read_bytes(path);
    ASSERT_EQ(b.size(), 44u + 6u);  // nothing of the earlier file is left behind the samples
    EXPECT_EQ(std::vector<uint8_t>(b.begin() + 44, b.end()), (std::vector<uint8_t>{1, 0, 2, 0, 3, 0}));
    int32_t channels = 0, rate = 0, frames = 0;
    int16_t l[4] = {}, r[4] = {};
    ASSERT_EQ(openwav(path.c_str(), &channels, &rate, &frames, 4, l, r), 1);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(frames, 3);
}

// Round trips over lengths that cross the writer's and reader's internal block
// sizes, read back by openwav and, where the build has one, by a reader
// written apart from this library.
class WavRoundTrip : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(WavRoundTrip, BothReadersReadWhatWasWritten) {
    const auto [channels, frames, rate] = GetParam();
    TempDir dir;
    const std::string path = dir.file("r.wav");
    const auto left = random_samples(frames, 1), right = random_samples(frames, 2);
    ASSERT_EQ(savewav16(path.c_str(), channels, rate, frames, left.data(), right.data()), 1);

    int32_t ch = 0, sr = 0, n = 0;
    // The arrays have room for one frame more than the file holds, and openwav is told so. The
    // spare element must keep its marker, and for mono the whole right array must. Two different
    // markers show which array was written by mistake.
    std::vector<int16_t> l(frames + 1, 0x1111), r(frames + 1, 0x2222);
    ASSERT_EQ(openwav(path.c_str(), &ch, &sr, &n, frames + 1, l.data(), r.data()), 1);
    EXPECT_EQ(ch, channels);
    EXPECT_EQ(sr, rate);
    ASSERT_EQ(n, frames);
    EXPECT_TRUE(std::equal(left.begin(), left.end(), l.begin()));
    EXPECT_EQ(l[frames], 0x1111);
    if (channels == 2) {
        EXPECT_TRUE(std::equal(right.begin(), right.end(), r.begin()));
    } else {
        EXPECT_EQ(r, std::vector<int16_t>(frames + 1, 0x2222));
    }

#ifndef _WIN32
    ASSERT_TRUE(independent_reader_available()) << "only the Windows tests go without libsndfile";
#endif
    // Only a Windows build gets past the check above without a reader; the openwav half of the
    // test has then already run.
    if (!independent_reader_available()) return;
    const IndependentRead other = read_independently(path);
    ASSERT_TRUE(other.opened) << other.error;
    EXPECT_EQ(other.channels, channels);
    EXPECT_EQ(other.rate, rate);
    EXPECT_EQ(other.frames, frames);
    EXPECT_TRUE(other.pcm16);
    ASSERT_EQ(other.interleaved.size(), static_cast<std::size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        ASSERT_EQ(other.interleaved[i * channels], left[i]) << i;
        if (channels == 2) {
            ASSERT_EQ(other.interleaved[i * 2 + 1], right[i]) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, WavRoundTrip,
                         ::testing::Combine(::testing::Values(1, 2), ::testing::Values(0, 1, 2, 7, 127, 4097, 70001),
                                            ::testing::Values(8000, 44100)));

TEST(SaveWav16, RefusesHeadersThatWouldLie) {
    TempDir dir;
    // Four samples stand behind every frame count below, even 0x7FFFFFFF, so the refusal has to
    // come before any sample is read.
    const int16_t samples[4] = {};
    struct Case {
        int32_t channels, frames;
    };
    // Channel counts the data cannot match, and sizes past the 32-bit RIFF size.
    for (const Case& c : {Case{0, 4}, Case{3, 4}, Case{-1, 4}, Case{2, 0x3FFFFFF7}, Case{1, 0x7FFFFFFF}}) {
        const std::string path = dir.file("lie.wav");
        EXPECT_EQ(savewav16(path.c_str(), c.channels, 8000, c.frames, samples, samples), 0)
            << c.channels << " channels, " << c.frames << " frames";
        // A refused call must not even create the file, so the arguments have to be checked before
        // it is opened.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(SaveWav16, MissingDirectoryCreatesNothing) {
    TempDir dir;
    const int16_t samples[2] = {1, 2};
    const std::string path = dir.file("no/such/dir.wav");
    EXPECT_EQ(savewav16(path.c_str(), 1, 8000, 2, samples, samples), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// On Linux /dev/full opens normally and fails each write as if the disk were full. Buffered output
// may report that only on a flush or on closing, so success cannot be concluded from the open
// alone.
TEST(SaveWav16, FullDiskIsAFailure) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const auto samples = random_samples(100000, 3);
    EXPECT_EQ(savewav16("/dev/full", 2, 44100, 100000, samples.data(), samples.data()), 0);
}

}  // namespace
