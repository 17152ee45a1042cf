/*
 * Runs openwav over good, damaged and unusual files and compares what it returns and stores.
 * Except for the missing file, the inputs are built in memory with WavBuilder and read through
 * open_bytes. The markers `unset` and `untouched` show which outputs were left alone: a rejected
 * file returns -1 and changes none of those checked, and an accepted one returns 1 and writes no
 * sample beyond the frames it reports. Tables hold the cases that share one set of checks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wavfile/openwav_result.h"

namespace {

using namespace kelvra::test;

TEST(OpenWav, MissingFileFails) {
    int32_t ch = unset, sr = unset, n = unset;
    int16_t buf[1];
    EXPECT_EQ(openwav("/nonexistent/kelvra.wav", &ch, &sr, &n, 1, buf, buf), -1);
    EXPECT_EQ(ch, unset);
}

struct Broken {
    const char* name;
    std::vector<uint8_t> bytes;
};

// A file must be accepted as a whole before the first output is written, so that a caller's values
// survive a failure.
class OpenWavRejects : public ::testing::TestWithParam<Broken> {};

TEST_P(OpenWavRejects, WithoutWritingAnything) {
    const Read r = open_bytes(GetParam().bytes, 8);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.channels, unset);
    EXPECT_EQ(r.rate, unset);
    EXPECT_EQ(r.frames, unset);
    EXPECT_EQ(r.left, std::vector<int16_t>(64, untouched));
}

// Works on its own copy, so `good` stays intact for the other rows. The index is not checked and
// must lie inside the vector.
std::vector<uint8_t> with_byte(std::vector<uint8_t> b, std::size_t at, uint8_t v) {
    b[at] = v;
    return b;
}

// A 44-byte header and two 16-bit samples, 48 bytes in all.
const std::vector<uint8_t> good = WavBuilder::canonical(1, 1, 8000, 16, 4, le16({5, 6}));

// The cut at 43 leaves every format field in place but ends one byte short of a full header. Byte
// 3 is the last letter of "RIFF" and byte 8 the first of "WAVE", so case matters too.
// ExtensibleFloat has the same 0xFFFE tag as extensible files that are accepted; only its
// sub-format, 3 instead of 1, rules it out.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenWavRejects,
    ::testing::Values(
        Broken{"Empty", {}}, Broken{"TruncatedAt20", {good.begin(), good.begin() + 20}},
        Broken{"TruncatedAt43", {good.begin(), good.begin() + 43}}, Broken{"Rifx", with_byte(good, 3, 'X')},
        Broken{"NotWave", with_byte(good, 8, 'w')}, Broken{"FloatFormat", WavBuilder::canonical(3, 1, 8000, 32, 4, {})},
        Broken{"AdpcmFormat", WavBuilder::canonical(2, 1, 8000, 4, 4, {})},
        Broken{"ZeroChannels", WavBuilder::canonical(1, 0, 8000, 16, 4, le16({5, 6}))},
        Broken{"NegativeChannels", WavBuilder::canonical(1, -1, 8000, 16, 4, le16({5, 6}))},
        Broken{"ZeroBits", WavBuilder::canonical(1, 1, 8000, 0, 4, le16({5, 6}))},
        Broken{"NegativeBits", WavBuilder::canonical(1, 1, 8000, -16, 4, le16({5, 6}))},
        Broken{"ExtensibleFloat",
               WavBuilder::riff()
                   .chunk("fmt ", WavBuilder()
                                      .raw(WavBuilder::fmt_payload(0xFFFE, 1, 8000, 32))
                                      .u16(22).u16(32).u32(0)
                                      .raw({0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA,
                                            0x00, 0x38, 0x9B, 0x71})
                                      .bytes())
                   .chunk("data", le16({1, 2}))
                   .bytes()}),
    [](const auto& info) { return std::string(info.param.name); });

// The 12 data bytes are three 4-byte frames. Opposite signs on the two sides reveal swapped
// channels, and the last frame holds both ends of the 16-bit range.
TEST(OpenWav, CanonicalStereoSixteenBit) {
    const std::vector<int16_t> interleaved = {1, -1, 2, -2, 32767, -32768};
    const Read r = open_bytes(WavBuilder::canonical(1, 2, 22050, 16, 12, le16(interleaved)), 100);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.rate, 22050);
    EXPECT_EQ(r.frames, 3);
    EXPECT_EQ(prefix(r.left, 4), (std::vector<int16_t>{1, 2, 32767, untouched}));
    EXPECT_EQ(prefix(r.right, 4), (std::vector<int16_t>{-1, -2, -32768, untouched}));
}

// Reading subtracts 128 and does no more: 0x00 gives -128, 0x80 gives 0 and 0xFF gives 127.
// Eight-bit audio therefore fills only a small part of the 16-bit range, and a caller who wants
// full level has to scale it.
TEST(OpenWav, EightBitSamplesAreCentredNotScaled) {
    const Read mono = open_bytes(WavBuilder::canonical(1, 1, 8000, 8, 3, {0x00, 0x80, 0xFF}), 10);
    ASSERT_EQ(mono.result, 1);
    EXPECT_EQ(mono.frames, 3);
    EXPECT_EQ(prefix(mono.left, 3), (std::vector<int16_t>{-128, 0, 127}));
    EXPECT_EQ(mono.right, std::vector<int16_t>(64, untouched));

    const Read stereo = open_bytes(WavBuilder::canonical(1, 2, 8000, 8, 4, {0x00, 0xFF, 0x81, 0x7F}), 10);
    ASSERT_EQ(stereo.frames, 2);
    EXPECT_EQ(prefix(stereo.left, 2), (std::vector<int16_t>{-128, 1}));
    EXPECT_EQ(prefix(stereo.right, 2), (std::vector<int16_t>{127, -1}));
}

TEST(OpenWav, MaxframesLimitsWhatIsStored) {
    const auto bytes = WavBuilder::canonical(1, 2, 8000, 16, 16, le16({1, 2, 3, 4, 5, 6, 7, 8}));
    const Read two = open_bytes(bytes, 2);
    EXPECT_EQ(two.frames, 2);
    EXPECT_EQ(prefix(two.left, 3), (std::vector<int16_t>{1, 3, untouched}));
    EXPECT_EQ(prefix(two.right, 3), (std::vector<int16_t>{2, 4, untouched}));

    // A limit of zero or less is not an error. The limit itself comes back as the frame count,
    // even -5, so a caller who passes a negative limit cannot use the count as a length.
    const Read zero = open_bytes(bytes, 0);
    EXPECT_EQ(zero.result, 1);
    EXPECT_EQ(zero.frames, 0);
    EXPECT_EQ(zero.left, std::vector<int16_t>(64, untouched));

    const Read negative = open_bytes(bytes, -5);
    EXPECT_EQ(negative.result, 1);
    EXPECT_EQ(negative.frames, -5);
    EXPECT_EQ(negative.left, std::vector<int16_t>(64, untouched));
}

// Five samples are 10 bytes, or two frames of 4 and a left sample without its right. That lone 5
// is not stored: the third element on the left keeps its marker.
TEST(OpenWav, FileEndingBeforeItsDataReportsWholeFramesStored) {
    // Declares 100 stereo frames, holds two and a half.
    const Read r = open_bytes(WavBuilder::canonical(1, 2, 8000, 16, 400, le16({1, 2, 3, 4, 5})), 100);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frames, 2);
    EXPECT_EQ(prefix(r.left, 3), (std::vector<int16_t>{1, 3, untouched}));
    EXPECT_EQ(prefix(r.right, 3), (std::vector<int16_t>{2, 4, untouched}));
}

// Each size is far beyond the 6 bytes present, so three frames are read. The values also probe the
// arithmetic: 0x80000000 and 0xFFFFFFFF are negative as signed 32-bit numbers, and 0x10000000
// bytes times 8 bits no longer fits in one.
TEST(OpenWav, PlaceholderAndHugeSizesReadToTheEndOfTheData) {
    for (uint32_t size : {0xFFFFFFFFu, 0x7FFFF000u, 0x10000000u, 0x80000000u}) {
        const Read r = open_bytes(WavBuilder::canonical(1, 1, 44100, 16, size, le16({9, 8, 7})), 50);
        ASSERT_EQ(r.result, 1) << size;
        EXPECT_EQ(r.frames, 3) << size;
        EXPECT_EQ(prefix(r.left, 4), (std::vector<int16_t>{9, 8, 7, untouched})) << size;
    }
    // Clamped to the caller's capacity before anything is read.
    const Read clamped = open_bytes(WavBuilder::canonical(1, 1, 44100, 16, 0xFFFFFFFFu, le16({9, 8, 7})), 2);
    EXPECT_EQ(clamped.frames, 2);
    EXPECT_EQ(prefix(clamped.left, 3), (std::vector<int16_t>{9, 8, untouched}));
}

// Files as other tools write them: longer format chunks, chunks before the
// data, odd sizes padded to even.
struct Layout {
    const char* name;
    std::vector<uint8_t> bytes;
};

class OpenWavLayouts : public ::testing::TestWithParam<Layout> {};

// Every layout carries the same two frames at 32000 Hz, so one set of checks serves the whole
// table.
TEST_P(OpenWavLayouts, FindTheFormatAndTheData) {
    const Read r = open_bytes(GetParam().bytes, 100);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.rate, 32000);
    EXPECT_EQ(r.frames, 2);
    EXPECT_EQ(prefix(r.left, 3), (std::vector<int16_t>{10, 30, untouched}));
    EXPECT_EQ(prefix(r.right, 3), (std::vector<int16_t>{20, 40, untouched}));
}

const std::vector<uint8_t> stereo_data = le16({10, 20, 30, 40});
const std::vector<uint8_t> fmt16 = WavBuilder::fmt_payload(1, 2, 32000, 16);
// Uses fmt16, which must stay above it: variables of one file are initialised in the order of
// their definitions.
const std::vector<uint8_t> fmt18 = WavBuilder().raw(fmt16).u16(0).bytes();
const std::vector<uint8_t> extensible_pcm =
    WavBuilder()
        .raw(WavBuilder::fmt_payload(0xFFFE, 2, 32000, 16))
        .u16(22).u16(16).u32(3)
        .raw({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
        .bytes();

// The 3-byte "junk" chunk is followed by a pad byte that its size does not count, so the next id
// lies 8 + 4 bytes on. With the data before the format, the reader has to keep the data's place
// and go on searching, since it cannot interpret the samples yet.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenWavLayouts,
    ::testing::Values(
        Layout{"FmtOf18Bytes", WavBuilder::riff().chunk("fmt ", fmt18).chunk("data", stereo_data).bytes()},
        Layout{"ListAndFactBeforeData", WavBuilder::riff()
                                            .chunk("fmt ", fmt16)
                                            .chunk("LIST", std::vector<uint8_t>(26, 'i'))
                                            .chunk("fact", {4, 0, 0, 0})
                                            .chunk("data", stereo_data)
                                            .bytes()},
        Layout{"OddSizedChunkIsPadded",
               WavBuilder::riff().chunk("junk", {1, 2, 3}).chunk("fmt ", fmt16).chunk("data", stereo_data).bytes()},
        Layout{"DataBeforeFmt", WavBuilder::riff().chunk("data", stereo_data).chunk("fmt ", fmt16).bytes()},
        Layout{"ExtensiblePcm", WavBuilder::riff().chunk("fmt ", extensible_pcm).chunk("data", stereo_data).bytes()}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes 12 and 36 begin the ids "fmt " and "data". With both spoilt a search by id finds neither,
// and the reader falls back to format fields from byte 20 and samples from byte 44.
TEST(OpenWav, WithoutADataChunkTheCanonicalLayoutHolds) {
    // The ids at 12 and 36 are not what they should be; the fixed offsets still hold.
    auto bytes = WavBuilder::canonical(1, 2, 32000, 16, 8, stereo_data);
    bytes[12] = 'x';
    bytes[36] = 'x';
    const Read r = open_bytes(bytes, 100);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.rate, 32000);
    EXPECT_EQ(r.frames, 2);
    EXPECT_EQ(prefix(r.left, 2), (std::vector<int16_t>{10, 30}));
}

}  // namespace
