/*
 * Plays WAV files and sample buffers through an ALSA device that writes what it receives to a
 * file, then compares that file with what was sent. Mode 1 plays a sound once, mode 0 repeats it
 * until stopplay. A test starts a sound, waits for the expected number of bytes, stops the player
 * and only then reads the output. Refused files must leave no output at all.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "file_device_output.h"
#include "kelvra.h"
#include "support/alsa_home.h"
#include "wavfile/wav_builder.h"

namespace {

using namespace kelvra::test;

// A WAV file with a chunk between "fmt " and "data", as editors write them;
// `extensible` describes the same PCM in the extensible format chunk.
std::vector<uint8_t> wav_file(uint16_t channels, uint16_t bits, uint32_t rate, const std::vector<uint8_t>& data,
                              bool extensible = false) {
    // The extension after the basic fields declares its own length, 22: 2 bytes of valid bits, 4
    // of speaker mask and the 16 raw bytes. Mask 3 is front left and right, 4 front centre.
    auto fmt = WavBuilder::fmt_payload(extensible ? 0xFFFE : 1, channels, rate, bits);
    if (extensible)
        fmt = WavBuilder()
                  .raw(fmt)
                  .u16(22).u16(bits).u32(channels == 2 ? 3 : 4)
                  .raw({0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71})
                  .bytes();
    // The extra chunk moves the samples away from the usual offset 44. In the plain PCM form they
    // start at 58, so a player that assumes a fixed header sends wrong bytes.
    return WavBuilder::riff()
        .chunk("fmt ", fmt)
        .chunk("LIST", {'h', 'e', 'l', 'l', 'o'})  // odd size, padded
        .chunk("data", data)
        .with_riff_size();
}

class AlsaPlayback : public ::testing::Test {
protected:
    // What reached the device once `expected_bytes` arrived, or after a bound.
    std::vector<uint8_t> played(std::size_t expected_bytes) {
        // Stopping before the bytes arrive could cut the sound short. If the wait runs out, the
        // short output fails the caller's comparison.
        wait_for_output(output, expected_bytes);
        stopplay();
        return read_bytes(output);
    }

    // Order matters: output and home are initialised from the members above them, and destruction
    // runs in reverse, so folder outlives home.
    TempFolder folder;
    std::string output = folder / "played.raw";
    AlsaHome home{folder, file_device(output, folder / "captured.raw")};
    // All 3000 values differ, so a lost, repeated or shifted sample shows. They climb by 21 from
    // -30000 to 32748 at i = 2988; from 2989 on the cast wraps to -32767 and up, still below the
    // start.
    std::vector<int16_t> ramp = [] {
        std::vector<int16_t> r(3000);
        for (std::size_t i = 0; i < r.size(); ++i) r[i] = static_cast<int16_t>(i * 21 - 30000);
        return r;
    }();
};

TEST_F(AlsaPlayback, PlayfileSendsTheFilesSamplesInItsOwnFormat) {
    // 1200 bytes are whole frames in every case below, for example 300 frames of 16-bit stereo.
    std::vector<uint8_t> data(1200);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    const struct {
        uint16_t channels, bits;
        uint32_t rate;
    } cases[] = {{1, 8, 8000}, {2, 8, 11025}, {1, 16, 44100}, {2, 16, 22050}, {1, 16, 7}};
    // Every case reuses the same two paths, so the equality also shows that the output holds the
    // latest sound alone.
    for (const auto& c : cases) {
        const std::string path = folder / "sound.wav";
        write_bytes(path, wav_file(c.channels, c.bits, c.rate, data));
        ASSERT_NE(Playfile(path.c_str(), 1), 0) << c.channels << " " << c.bits;
        EXPECT_EQ(played(data.size()), data) << c.channels << " channels, " << c.bits << " bits";
    }
}

TEST_F(AlsaPlayback, PlayfileTakesExtensiblePcm) {
    std::vector<uint8_t> data(800);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 5);
    const std::string path = folder / "extensible.wav";
    write_bytes(path, wav_file(2, 16, 8000, data, true));
    ASSERT_NE(Playfile(path.c_str(), 1), 0);
    EXPECT_EQ(played(data.size()), data);
}

TEST_F(AlsaPlayback, PlaymonoSendsTheSamples) {
    ASSERT_EQ(playmono(1, 16000, static_cast<int32_t>(ramp.size()), ramp.data()), -1);
    EXPECT_EQ(raw_samples(played(ramp.size() * 2)), ramp);
}

TEST_F(AlsaPlayback, PlaysteroSendsLeftAndRightInterleaved) {
    // The right channel is the ramp reversed, so swapped channels can't pass: the first frame is
    // -30000, -32557.
    std::vector<int16_t> right(ramp.rbegin(), ramp.rend()), both;
    for (std::size_t i = 0; i < ramp.size(); ++i) both.insert(both.end(), {ramp[i], right[i]});
    playstero(1, 44100, static_cast<int32_t>(ramp.size()), ramp.data(), right.data());
    EXPECT_EQ(raw_samples(played(both.size() * 2)), both);
}

TEST_F(AlsaPlayback, RefusesWhatIsNoPlayableWav) {
    const std::vector<uint8_t> data(72);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } files[] = {
        {"notes.txt", {'h', 'e', 'l', 'l', 'o'}},
        {"nine-channels.wav", wav_file(9, 16, 8000, data)},
        {"forty-bits.wav", wav_file(1, 40, 8000, data)},
        {"mpeg.wav", WavBuilder::riff().chunk("fmt ", WavBuilder::fmt_payload(0x55, 1, 8000, 0)).chunk("data", data).with_riff_size()},
        // Read by the fixed layout elsewhere, but a player needs the chunk that says where the samples are.
        {"no-data-chunk.wav", WavBuilder::riff().chunk("fmt ", WavBuilder::fmt_payload(1, 1, 8000, 16)).chunk("junk", data).with_riff_size()},
    };
    // A path that doesn't exist and a directory join the malformed files; each is tried once and
    // looped, since both modes must refuse it.
    std::vector<std::string> paths = {folder / "missing.wav", folder.path()};
    for (const auto& f : files) {
        paths.push_back(folder / f.name);
        write_bytes(paths.back(), f.bytes);
    }
    for (const std::string& path : paths) {
        EXPECT_EQ(Playfile(path.c_str(), 1), 0) << path;
        EXPECT_EQ(Playfile(path.c_str(), 0), 0) << path;
    }
    // The fixture's folder is new, so a file here would mean the device was opened before the
    // sound was refused.
    EXPECT_FALSE(exists(output));
}

TEST_F(AlsaPlayback, AHeaderOnlyFileIsAcceptedAndLoopsSilently) {
    const std::string path = folder / "empty.wav";
    write_bytes(path, wav_file(2, 16, 8000, {}));
    EXPECT_NE(Playfile(path.c_str(), 1), 0);
    EXPECT_NE(Playfile(path.c_str(), 0), 0);
    EXPECT_NE(stopplay(), 0);
}

TEST_F(AlsaPlayback, StopplayFromAnotherThreadEndsALoop) {
    // 3 passes of 3000 samples at 2 bytes each: 18000 bytes, which a single pass can't reach.
    const std::uintmax_t three_passes = 3 * ramp.size() * 2;
    ASSERT_EQ(playmono(0, 8000, static_cast<int32_t>(ramp.size()), ramp.data()), -1);
    wait_for_output(output, three_passes);
    int32_t stopped = 0;
    // The join makes it valid to read stopped here without a lock.
    std::thread([&] { stopped = stopplay(); }).join();
    EXPECT_NE(stopped, 0);
    // Measured once stopplay has returned: by then nothing more may reach the device, or the size
    // would change during the pause below.
    const std::uintmax_t after_stop = output_size(output);
    EXPECT_GE(after_stop, three_passes) << "the loop did not repeat";
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(output_size(output), after_stop) << "the loop went on after the stop";
    // The player is free for the next sound.
    ASSERT_EQ(playmono(1, 8000, static_cast<int32_t>(ramp.size()), ramp.data()), 1);
    EXPECT_EQ(raw_samples(played(ramp.size() * 2)), ramp);
}

// 0 is the failure status, so stopping an idle player counts as success.
TEST_F(AlsaPlayback, StopplayWhenNothingPlaysIsAccepted) { EXPECT_NE(stopplay(), 0); }

}  // namespace
