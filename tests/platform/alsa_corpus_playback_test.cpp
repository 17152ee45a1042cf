#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "corpus/sndfile_reading.h"
#include "corpus/wav_corpus.h"
#include "kelvra.h"
#include "support/alsa_home.h"

// Playfile on every corpus file, through ALSA's file plugin, against
// libsndfile's decoding of the same file.
namespace kelvra::test::corpus {

void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

namespace {

constexpr std::size_t device_header_size = 44;

// What the file device recorded: the format it was opened with and the bytes it received.
struct Played {
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<uint8_t> data;
};

Played played_file(const std::string& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    Played p;
    if (bytes.size() < device_header_size) return p;
    p.channels = u16_at(bytes, 22);
    p.rate = u32_at(bytes, 24);
    p.bits = u16_at(bytes, 34);
    p.data.assign(bytes.begin() + device_header_size, bytes.end());
    return p;
}

std::uintmax_t size_of(const std::string& path) {
    std::error_code missing;
    const auto size = std::filesystem::file_size(path, missing);
    return missing ? 0 : size;
}

// How a file's samples reach a device that takes every format: as stored,
// except the compressed encodings, which arrive decoded to 16 bits.
struct DeviceFormat {
    int subtype;
    uint16_t bits;
};

DeviceFormat as_played(int file_subtype) {
    switch (file_subtype) {
        case SF_FORMAT_PCM_U8: return {SF_FORMAT_PCM_U8, 8};
        case SF_FORMAT_PCM_24: return {SF_FORMAT_PCM_24, 24};
        case SF_FORMAT_PCM_32: return {SF_FORMAT_PCM_32, 32};
        case SF_FORMAT_FLOAT: return {SF_FORMAT_FLOAT, 32};
        case SF_FORMAT_DOUBLE: return {SF_FORMAT_DOUBLE, 64};
        case SF_FORMAT_ULAW: return {SF_FORMAT_ULAW, 8};
        case SF_FORMAT_ALAW: return {SF_FORMAT_ALAW, 8};
        default: return {SF_FORMAT_PCM_16, 16};
    }
}

// What a 16-bit device receives of a file: libsndfile's 16-bit reading, and
// for floating-point samples the conversion ALSA applies (scaled to 32 bits,
// truncated, the top 16 kept, full scale clipped), which libsndfile's
// integer reading does not scale.
std::vector<int16_t> sixteen_bits_of(const SndfileReading& file) {
    if (!file.floating_point()) return file.samples;
    std::vector<int16_t> out;
    for (double x : file.values)
        out.push_back(x >= 1 ? INT16_MAX : x <= -1 ? INT16_MIN : int16_t(int32_t(x * 2147483648.0) >> 16));
    return out;
}

class PlayingCorpus : public ::testing::TestWithParam<Entry> {
protected:
    // Plays the file with `mode` until `bytes` have reached the device, or a bound, then stops.
    Played play(int32_t mode, std::size_t bytes, int32_t* accepted) {
        *accepted = Playfile(path.c_str(), mode);
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (*accepted && size_of(output) < device_header_size + bytes && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stopplay();
        return played_file(output);
    }

    // Playing once sends the decoded samples, once, in `format` at the file's
    // channels and rate; looping repeats exactly that.
    void expect_plays(const std::string& asoundrc, bool sixteen_bit_device) {
        const Entry& e = GetParam();
        const SndfileReading file = read_with_sndfile(path);
        ASSERT_TRUE(file.opened) << path << " is missing or unreadable: it is made by the test WavCorpus.Generate";
        AlsaHome home{folder, asoundrc};
        const DeviceFormat format = sixteen_bit_device ? DeviceFormat{SF_FORMAT_PCM_16, 16} : as_played(file.subtype());
        const std::size_t pass = file.samples.size() * format.bits / 8;

        int32_t accepted = 0;
        const Played once = play(1, pass, &accepted);
        if (!e.plays) {
            EXPECT_EQ(accepted, 0);
            EXPECT_FALSE(exists(output));
            return;
        }
        ASSERT_EQ(accepted, 1);
        EXPECT_EQ(once.channels, e.channels);
        EXPECT_EQ(once.rate, static_cast<uint32_t>(e.rate));
        ASSERT_EQ(once.bits, format.bits) << "the device was opened in another format";
        ASSERT_EQ(once.data.size(), pass);
        const SndfileReading heard = read_raw_with_sndfile(once.data, format.subtype, e.channels, e.rate);
        ASSERT_TRUE(heard.opened);
        if (sixteen_bit_device) {
            EXPECT_EQ(heard.samples, sixteen_bits_of(file)) << "the device received other samples than the file holds";
        } else {
            EXPECT_EQ(heard.values, file.values) << "the device received other samples than the file holds";
        }

        const Played looped = play(0, 2 * pass, &accepted);
        ASSERT_EQ(accepted, 1);
        ASSERT_GE(looped.data.size(), 2 * pass) << "the loop did not repeat";
        EXPECT_TRUE(std::equal(once.data.begin(), once.data.end(), looped.data.begin()));
        EXPECT_TRUE(std::equal(once.data.begin(), once.data.end(), looped.data.begin() + static_cast<std::ptrdiff_t>(pass)))
            << "the second pass differs from the first";
    }

    TempFolder folder;
    std::string output = folder / "played.wav";
    std::string path = path_of(KELVRA_WAV_CORPUS_DIR, GetParam());
};

TEST_P(PlayingCorpus, SendsTheSamplesAsStoredOrDecoded) { expect_plays(wav_file_device(output), false); }

TEST_P(PlayingCorpus, ADeviceOfSixteenBitsGetsThemDecodedOrConverted) {
    expect_plays(sixteen_bit_wav_file_device(output), true);
}

INSTANTIATE_TEST_SUITE_P(Files, PlayingCorpus, ::testing::ValuesIn(entries()),
                         [](const auto& info) { return test_name(info.param); });

const Entry& entry(const std::string& name) {
    for (const Entry& e : entries())
        if (e.name == name) return e;
    throw std::runtime_error("no corpus file " + name);
}

TEST(PlayingCorpusFiles, ADecodedLoopIsReplacedAndStops) {
    TempFolder folder;
    const std::string output = folder / "played.wav";
    AlsaHome home{folder, wav_file_device(output)};
    const std::string adpcm = path_of(KELVRA_WAV_CORPUS_DIR, entry("sox-ima-adpcm-mono"));
    const std::string pcm = path_of(KELVRA_WAV_CORPUS_DIR, entry("python-s16-mono"));
    const SndfileReading next = read_with_sndfile(pcm);
    ASSERT_TRUE(next.opened);

    ASSERT_EQ(Playfile(adpcm.c_str(), 0), 1);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (size_of(output) < 100000 && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_GE(size_of(output), 100000u) << "the loop did not go on";

    // The replacing sound opens the device afresh: the file then holds it alone.
    ASSERT_EQ(Playfile(pcm.c_str(), 1), 1);
    const std::size_t pass = next.samples.size() * 2;
    while (size_of(output) != device_header_size + pass && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(stopplay(), 1);
    const Played played = played_file(output);
    EXPECT_EQ(played.bits, 16);
    EXPECT_EQ(read_raw_with_sndfile(played.data, SF_FORMAT_PCM_16, 1, next.info.samplerate).samples, next.samples);

    ASSERT_EQ(Playfile(adpcm.c_str(), 0), 1);
    EXPECT_EQ(stopplay(), 1);
    const std::uintmax_t after_stop = size_of(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(size_of(output), after_stop) << "the loop went on after the stop";
}

}  // namespace
}  // namespace kelvra::test::corpus
