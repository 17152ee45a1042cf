/*
 * Saves small files with savewav16 and checks the header fields at their fixed offsets, then
 * checks make_header alone with a size too large to write out. Each table row pairs the arguments
 * with literal expected values, so the writer's arithmetic is not repeated in the test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kelvra.h"
#include "support/temp_dir.h"
#include "wavfile/wav_header.h"

namespace {

using kelvra::test::read_bytes;
using kelvra::test::TempDir;
using kelvra::wav::get_u16le;
using kelvra::wav::get_u32le;

struct HeaderCase {
    int32_t channels, rate, frames;
    uint32_t chunk_size, byte_rate;
    uint16_t block_align;
    uint32_t data_size;
    std::size_t file_size;
};

class WavHeader : public ::testing::TestWithParam<HeaderCase> {};

TEST_P(WavHeader, SavedFileHasCanonicalFields) {
    const HeaderCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("h.wav");
    // A negative count must not reach the vector's size, where it would convert to a huge unsigned
    // number; savewav16 still receives it unchanged.
    std::vector<int16_t> left(c.frames > 0 ? c.frames : 0, 7), right(left.size(), -7);
    ASSERT_EQ(savewav16(path.c_str(), c.channels, c.rate, c.frames, left.data(), right.data()), 1);
    const auto b = read_bytes(path);
    ASSERT_EQ(b.size(), c.file_size);
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    EXPECT_EQ(get_u32le(&b[4]), c.chunk_size);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(get_u32le(&b[16]), 16u);
    EXPECT_EQ(get_u16le(&b[20]), 1);
    EXPECT_EQ(get_u16le(&b[22]), c.channels);
    EXPECT_EQ(get_u32le(&b[24]), uint32_t(c.rate));
    EXPECT_EQ(get_u32le(&b[28]), c.byte_rate);
    EXPECT_EQ(get_u16le(&b[32]), c.block_align);
    EXPECT_EQ(get_u16le(&b[34]), 16);
    EXPECT_EQ(std::string(b.begin() + 36, b.begin() + 40), "data");
    EXPECT_EQ(get_u32le(&b[40]), c.data_size);
}

// In the second row 10 frames of 2 * 2 bytes make 40 data bytes, so chunk_size is 40 + 36, the
// file 40 + 44 bytes, and byte_rate 44100 * 4.
INSTANTIATE_TEST_SUITE_P(
    Table, WavHeader,
    ::testing::Values(HeaderCase{1, 8000, 10, 56, 16000, 2, 20, 64},
                      HeaderCase{2, 44100, 10, 76, 176400, 4, 40, 84},
                      HeaderCase{1, 22050, 0, 36, 44100, 2, 0, 44},
                      // A negative count writes an honest header-only file.
                      HeaderCase{2, 48000, -5, 36, 192000, 4, 0, 44}));

TEST(WavHeader, MakeHeaderKeepsSixteenBitFormsAndWraps) {
    const auto h = kelvra::wav::make_header(1, 11025, 0xFFFFFFF0u);
    // The sum is 2^32 + 20, so the field holds 20.
    EXPECT_EQ(get_u32le(&h[4]), 0xFFFFFFF0u + 36u);  // wraps past 32 bits
    EXPECT_EQ(get_u32le(&h[28]), 22050u);
    EXPECT_EQ(get_u16le(&h[32]), 2);
    EXPECT_EQ(get_u32le(&h[40]), 0xFFFFFFF0u);
}

}  // namespace
