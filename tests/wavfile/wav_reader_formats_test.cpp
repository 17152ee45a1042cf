/*
 * Builds WAV files as byte vectors, reads them through open_bytes, and compares the result, the
 * reported format and the two sample arrays. Elements the reader must not write are expected to
 * hold the marker `untouched`, so storing too much fails as surely as storing the wrong value. The
 * small builders (fmt, extensible, wav, ds64, rf64) compose the files, and the tables pair each
 * one with what should come out.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "wavfile/openwav_result.h"

// Sample widths other than 8 and 16 bits, more than two channels, and the
// RF64 form, each read into the 16-bit arrays.
namespace {

using namespace kelvra::test;

using Bytes = std::vector<uint8_t>;
using Samples = std::vector<int16_t>;

const Bytes pcm_guid = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                        0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// A format payload with every field given, the block alignment included.
Bytes fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t block_align, uint16_t bits) {
    // The block alignment is independent of the bits, so a case can pass 0 or a container wider
    // than its samples. The byte rate follows from it: 48000 * 6 for 24-bit pairs.
    return WavBuilder().u16(tag).u16(channels).u32(rate).u32(rate * block_align).u16(block_align).u16(bits).bytes();
}

// The 22 counts the bytes that follow it: 2 of valid bits, 4 of channel mask and 16 of pcm_guid.
// The block alignment comes from the container, so 24 valid bits in a 32-bit mono container still
// take 4 bytes a frame.
Bytes extensible(uint16_t channels, uint16_t container_bits, uint16_t valid_bits) {
    return WavBuilder()
        .raw(fmt(0xFFFE, channels, 48000, uint16_t(channels * container_bits / 8), container_bits))
        .u16(22).u16(valid_bits).u32(0).raw(pcm_guid)
        .bytes();
}

Bytes wav(const Bytes& fmt_payload, const Bytes& data) {
    return WavBuilder::riff().chunk("fmt ", fmt_payload).chunk("data", data).with_riff_size();
}

struct Expected {
    const char* name;
    Bytes file;
    int32_t channels, frames;
    Samples left, right;  // an empty `right` must stay untouched
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// Expected. Without it a failing case would be printed as a dump of the object's bytes.
void PrintTo(const Expected& e, std::ostream* os) { *os << e.name; }

class OpenWavStores : public ::testing::TestWithParam<Expected> {};

TEST_P(OpenWavStores, TheTopSixteenBitsOfTheFirstChannels) {
    const Expected& e = GetParam();
    const Read r = open_bytes(e.file, 100);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.channels, e.channels);
    EXPECT_EQ(r.rate, 48000);
    ASSERT_EQ(r.frames, e.frames);
    // One element more than expected is compared: the marker after the last frame proves that
    // nothing was stored past it.
    Samples left = e.left;
    left.push_back(untouched);
    EXPECT_EQ(prefix(r.left, left.size()), left);
    // Only the two-channel cases give a right array. With one channel, or with more than two, the
    // whole right array must keep its marker.
    if (e.right.empty()) {
        EXPECT_EQ(r.right, Samples(64, untouched));
    } else {
        Samples right = e.right;
        right.push_back(untouched);
        EXPECT_EQ(prefix(r.right, right.size()), right);
    }
}

// Three frames of 24-bit pairs: the sign of the top byte carries into the 16-bit view.
const Bytes pairs24 = {0x56, 0x34, 0x12, 0xBA, 0xDC, 0xFE, 0xFF, 0xFF, 0x7F,
                       0x00, 0x00, 0x80, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0xFF};
// Samples are little-endian and the lowest byte is dropped without rounding: 56 34 12 is 0x123456
// and gives 0x1234, while FF 00 00 is 0x0000FF and gives 0.
const Samples left24 = {0x1234, 0x7FFF, 0}, right24 = {int16_t(0xFEDC), -32768, -1};
const Bytes mono32 = {0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
// The last sample, FF FF 00 00, is 0x0000FFFF: its upper half is 0, however large the lower half
// is.
const Samples left32 = {0x1234, -32768, -1, 0};

// Frames of `channels` samples, each channel's sample `frame * 10 + channel` in its top 16 bits.
Bytes frames_of(unsigned channels, unsigned sample_bytes, unsigned frames) {
    WavBuilder b;
    for (unsigned f = 0; f < frames; ++f)
        for (unsigned c = 0; c < channels; ++c) {
            // The filler comes first because the low bytes of a little-endian sample do. A 3-byte
            // sample gets one 0xAB and a 4-byte sample two, and none of it may show in the result.
            for (unsigned pad = 2; pad < sample_bytes; ++pad) b.raw({0xAB});
            if (sample_bytes == 1) {
                // Eight-bit samples are unsigned around 128: frame 2 of channel 0 is stored as 148
                // and read back as 20.
                b.raw({uint8_t(128 + f * 10 + c)});
            } else {
                b.u16(uint16_t(f * 10 + c));
            }
        }
    return b.bytes();
}

// The sample's container follows from the block alignment, not from the bit count: 6 bytes over 2
// channels are 3 bytes each even for 20 bits, and 4 bytes over one channel are 4 even for 12 bits.
// With an alignment of 0 the bits are rounded up to whole bytes, so 12 bits take 2.
INSTANTIATE_TEST_SUITE_P(
    Widths, OpenWavStores,
    ::testing::Values(
        Expected{"TwentyFourBitStereo", wav(fmt(1, 2, 48000, 6, 24), pairs24), 2, 3, left24, right24},
        Expected{"ThirtyTwoBitMono", wav(fmt(1, 1, 48000, 4, 32), mono32), 1, 4, left32, {}},
        Expected{"ExtensibleTwentyFourBit", wav(extensible(2, 24, 24), pairs24), 2, 3, left24, right24},
        Expected{"ExtensibleTwentyFourValidBitsInThirtyTwo", wav(extensible(1, 32, 24), mono32), 1, 4, left32, {}},
        Expected{"TwentyBitsInTwentyFourBitContainers", wav(fmt(1, 2, 48000, 6, 20), pairs24), 2, 3, left24, right24},
        Expected{"TwelveBitsInSixteenBitContainers", wav(fmt(1, 1, 48000, 2, 12), le16({0x1230, -16, 0x7FF0})), 1,
                 3, {0x1230, -16, 0x7FF0}, {}},
        Expected{"TwelveBitsInThirtyTwoBitContainers", wav(fmt(1, 1, 48000, 4, 12), mono32), 1, 4, left32, {}},
        Expected{"TwelveBitsWithoutABlockAlignmentTakeTwoBytes", wav(fmt(1, 1, 48000, 0, 12), le16({0x1230, -16})), 1,
                 2, {0x1230, -16}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The values tell which sample was taken: a reader that stepped by one sample instead of one frame
// would return 0, 1, 2 on the left instead of 0, 10, 20.
INSTANTIATE_TEST_SUITE_P(
    Channels, OpenWavStores,
    ::testing::Values(
        Expected{"ThreeChannelsSixteenBit", wav(fmt(1, 3, 48000, 6, 16), frames_of(3, 2, 4)), 3, 4, {0, 10, 20, 30}, {}},
        Expected{"FourChannelsTwentyFourBit", wav(fmt(1, 4, 48000, 12, 24), frames_of(4, 3, 3)), 4, 3, {0, 10, 20}, {}},
        Expected{"SixChannelsExtensibleThirtyTwoBit", wav(extensible(6, 32, 32), frames_of(6, 4, 2)), 6, 2, {0, 10}, {}},
        Expected{"EightChannelsEightBit", wav(fmt(1, 8, 48000, 8, 8), frames_of(8, 1, 3)), 8, 3, {0, 10, 20}, {}},
        Expected{"StereoTwentyFourBitKeepsBothChannels", wav(fmt(1, 2, 48000, 6, 24), frames_of(2, 3, 2)), 2, 2,
                 {0, 10}, {1, 11}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenWav, TwelveBitFramesAreCountedByTheirContainer) {
    // 800 bytes of 16-bit containers are 400 frames, not 800 * 8 / 12.
    Samples samples(400);
    // Multiples of 16 leave the low four bits clear, as for a 12-bit value held in the top of 16
    // bits. The largest is 399 * 16 = 6384, so the cast loses nothing.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(i * 16);
    const Read r = open_bytes(wav(fmt(1, 1, 48000, 2, 12), le16(samples)), 1000, 1000);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.frames, 400);
    EXPECT_EQ(prefix(r.left, 401), [&] {
        Samples s = samples;
        s.push_back(untouched);
        return s;
    }());
}

// Two 5-byte samples make a 10-byte frame, so 100 bytes are 10 frames. The call succeeds and
// describes the file, but the caller gets no samples from it.
TEST(OpenWav, WiderThanThirtyTwoBitsReportsFramesAndStoresNothing) {
    const Read r = open_bytes(WavBuilder::canonical(1, 2, 48000, 40, 100, Bytes(100, 0x11)), 100);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.frames, 10);
    EXPECT_EQ(r.left, Samples(64, untouched));
}

// The file holds three frames. The limit counts frames, not single samples, so both arrays get two
// elements and the third stays as it was.
TEST(OpenWav, WideSamplesAreClampedToMaxframes) {
    const Read r = open_bytes(wav(fmt(1, 2, 48000, 6, 24), pairs24), 2);
    ASSERT_EQ(r.frames, 2);
    EXPECT_EQ(prefix(r.left, 3), (Samples{0x1234, 0x7FFF, untouched}));
    EXPECT_EQ(prefix(r.right, 3), (Samples{int16_t(0xFEDC), -32768, untouched}));
}

// RF64 and BW64: the 32-bit sizes say 0xFFFFFFFF and "ds64" holds the real ones.
Bytes ds64(uint64_t data_size) {
    // The data size is written low half first: 1 << 40 becomes 0 and then 256. The 64-bit RIFF
    // size before it is all ones.
    return WavBuilder().u32(0xFFFFFFFFu).u32(0xFFFFFFFFu).u32(uint32_t(data_size)).u32(uint32_t(data_size >> 32))
        .u32(0).u32(0).u32(0).bytes();
}

// The data chunk is written piece by piece so that its declared size can differ both from the
// bytes that follow and from the size in ds64.
Bytes rf64(const char* form, uint64_t ds64_data_size, uint32_t data_chunk_size, const Bytes& data) {
    return WavBuilder()
        .text(form).u32(0xFFFFFFFFu).text("WAVE")
        .chunk("ds64", ds64(ds64_data_size))
        .chunk("fmt ", fmt(1, 2, 48000, 4, 16))
        .text("data").u32(data_chunk_size).raw(data)
        .bytes();
}

const Bytes four_frames = le16({1, 2, 3, 4, 5, 6, 7, 8});

struct Rf64Case {
    const char* name;
    Bytes file;
    int32_t frames;
};
void PrintTo(const Rf64Case& c, std::ostream* os) { *os << c.name; }

class OpenWavRf64 : public ::testing::TestWithParam<Rf64Case> {};

TEST_P(OpenWavRf64, TakesTheDataSizeFromDs64) {
    const Read r = open_bytes(GetParam().file, 100);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.channels, 2);
    EXPECT_EQ(r.rate, 48000);
    // This has to stop the test on a mismatch, because the count serves below as an index and a
    // length.
    ASSERT_EQ(r.frames, GetParam().frames);
    const Samples left = {1, 3, 5, 7}, right = {2, 4, 6, 8};
    EXPECT_EQ(prefix(r.left, 5), [&] {
        // Keeps the frames that were read and fills up to five elements with the marker: 3 frames
        // give 1, 3, 5 and two markers.
        Samples s = prefix(left, std::size_t(r.frames));
        s.resize(5, untouched);
        return s;
    }());
    EXPECT_EQ(r.right[std::size_t(r.frames)], untouched);
    EXPECT_EQ(prefix(r.right, std::size_t(r.frames)), prefix(right, std::size_t(r.frames)));
}

// A frame is 4 bytes, so a ds64 size of 12 gives 3 frames and one of 8 gives 2. A chunk size of 4
// is no placeholder and wins over the 12 in ds64, giving 1. Where the size is unknown or beyond
// the file, the four frames present are read.
INSTANTIATE_TEST_SUITE_P(
    Table, OpenWavRf64,
    ::testing::Values(Rf64Case{"Rf64", rf64("RF64", 12, 0xFFFFFFFFu, four_frames), 3},
                      Rf64Case{"Bw64", rf64("BW64", 8, 0xFFFFFFFFu, four_frames), 2},
                      Rf64Case{"AChunkSizeThatFitsStands", rf64("RF64", 12, 4, four_frames), 1},
                      Rf64Case{"BeyondFourGigabytesReadsToTheEnd", rf64("RF64", 1ull << 40, 0xFFFFFFFFu, four_frames), 4},
                      Rf64Case{"WithoutDs64APlaceholderReadsToTheEnd",
                               WavBuilder()
                                   .text("RF64").u32(0xFFFFFFFFu).text("WAVE")
                                   .chunk("fmt ", fmt(1, 2, 48000, 4, 16))
                                   .text("data").u32(0xFFFFFFFFu).raw(four_frames)
                                   .bytes(),
                               4}),
    [](const auto& info) { return std::string(info.param.name); });

// Knowing where the data is and how long it is does not help without a format: the call fails and
// leaves the frame count unwritten.
TEST(OpenWav, Rf64WithoutAFormatChunkIsRejected) {
    const Bytes file = WavBuilder()
                           .text("RF64").u32(0xFFFFFFFFu).text("WAVE")
                           .chunk("ds64", ds64(8))
                           .text("data").u32(0xFFFFFFFFu).raw(four_frames).raw(Bytes(40, 0))
                           .bytes();
    const Read r = open_bytes(file, 100);
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.frames, unset);
}

}  // namespace
