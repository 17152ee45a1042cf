#pragma once
// The corpus of WAV files as common tools write them: SoX, Python's wave
// module and libsndfile, plus a few layouts no tool at hand writes, laid out
// byte by byte. make_wav_corpus writes every file into one folder; the tests
// read and play each one and compare with libsndfile's reading of it.
#include <sndfile.h>

#include <string>
#include <vector>

#include "wavfile/wav_builder.h"

namespace kelvra::test::corpus {

enum class Tool { sox, python_wave, libsndfile, bytes };

struct Entry {
    std::string name;  // of the file, without ".wav"
    Tool tool;
    int channels;
    int rate;
    std::string sox_options;  // SoX: the output's encoding options
    int sample_width = 0;     // Python's wave: bytes per sample
    int sndfile_format = 0;   // libsndfile: container and encoding
    std::vector<uint8_t> (*build)() = nullptr;  // laid out by hand
    bool openwav_reads = true;  // integer PCM: openwav returns 1; otherwise -1
    bool plays = true;          // a RIFF or RF64 file: Playfile returns 1
};

// Frames asked of every generator; block-coded encodings round up to whole blocks.
constexpr int frames = 1500;

// The name a test gives the file: letters, digits and underscores only.
inline std::string test_name(const Entry& e) {
    std::string out;
    for (char c : e.name) out += (c == '-') ? '_' : c;
    return out;
}

inline std::string path_of(const std::string& folder, const Entry& e) { return folder + "/" + e.name + ".wav"; }

namespace built {

// Left-justified samples of `valid_bits` in containers of `container_bytes`,
// the unused low bits zero, as WAV lays out such widths.
inline std::vector<uint8_t> justified_samples(int channels, int container_bytes, int valid_bits) {
    WavBuilder b;
    uint32_t state = 2024;
    const uint32_t unused = 32 - valid_bits;
    for (int i = 0; i < frames * channels; ++i) {
        state = state * 1664525u + 1013904223u;
        const uint32_t value = (state >> unused) << unused;  // a 32-bit sample keeping `valid_bits`
        for (int byte = 4 - container_bytes; byte < 4; ++byte) b.raw({uint8_t(value >> (8 * byte))});
    }
    return b.bytes();
}

inline std::vector<uint8_t> pcm(int channels, int rate, int container_bytes, int bits, bool extensible) {
    const uint16_t block = uint16_t(channels * container_bytes);
    WavBuilder fmt;
    fmt.u16(extensible ? 0xFFFE : 1).u16(uint16_t(channels)).u32(uint32_t(rate)).u32(uint32_t(rate) * block);
    fmt.u16(block).u16(uint16_t(extensible ? container_bytes * 8 : bits));
    if (extensible)
        fmt.u16(22).u16(uint16_t(bits)).u32(0).raw(
            {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71});
    return WavBuilder::riff()
        .chunk("fmt ", fmt.bytes())
        .chunk("data", justified_samples(channels, container_bytes, bits))
        .with_riff_size();
}

inline std::vector<uint8_t> twelve_bit_mono() { return pcm(1, 8000, 2, 12, false); }
inline std::vector<uint8_t> twenty_bit_stereo() { return pcm(2, 48000, 3, 20, false); }
inline std::vector<uint8_t> extensible_24_in_32_stereo() { return pcm(2, 96000, 4, 24, true); }

}  // namespace built

inline Entry sox(std::string name, int channels, int rate, std::string options) {
    return Entry{std::move(name), Tool::sox, channels, rate, std::move(options)};
}
inline Entry python_wave(std::string name, int channels, int rate, int width) {
    Entry e{std::move(name), Tool::python_wave, channels, rate, {}};
    e.sample_width = width;
    return e;
}
inline Entry sndfile(std::string name, int channels, int rate, int format) {
    Entry e{std::move(name), Tool::libsndfile, channels, rate, {}};
    e.sndfile_format = format;
    return e;
}
inline Entry bytes(std::string name, int channels, int rate, std::vector<uint8_t> (*build)()) {
    Entry e{std::move(name), Tool::bytes, channels, rate, {}};
    e.build = build;
    return e;
}
// Not integer PCM: openwav refuses it, the player decodes or hands it on.
inline Entry not_pcm(Entry e) {
    e.openwav_reads = false;
    return e;
}
// Not a RIFF container: neither openwav nor the player reads it.
inline Entry not_riff(Entry e) {
    e.openwav_reads = false;
    e.plays = false;
    return e;
}

inline const std::vector<Entry>& entries() {
    static const std::vector<Entry> all = {
        sox("sox-u8-mono", 1, 8000, "-b 8 -e unsigned-integer"),
        sox("sox-s16-stereo", 2, 44100, "-b 16 -e signed-integer"),
        sox("sox-s24-stereo", 2, 48000, "-b 24 -e signed-integer"),
        sox("sox-s32-mono", 1, 96000, "-b 32 -e signed-integer"),
        sox("sox-s16-3ch", 3, 22050, "-b 16 -e signed-integer"),
        sox("sox-s24-4ch", 4, 48000, "-b 24 -e signed-integer"),
        sox("sox-s16-6ch", 6, 48000, "-b 16 -e signed-integer"),
        sox("sox-s32-8ch", 8, 32000, "-b 32 -e signed-integer"),
        not_pcm(sox("sox-float32-stereo", 2, 44100, "-b 32 -e floating-point")),
        not_pcm(sox("sox-float64-mono", 1, 8000, "-b 64 -e floating-point")),
        not_pcm(sox("sox-ulaw-mono", 1, 8000, "-e u-law")),
        not_pcm(sox("sox-alaw-stereo", 2, 8000, "-e a-law")),
        not_pcm(sox("sox-ima-adpcm-mono", 1, 22050, "-e ima-adpcm")),
        not_pcm(sox("sox-ms-adpcm-stereo", 2, 11025, "-e ms-adpcm")),
        not_pcm(sox("sox-gsm-mono", 1, 8000, "-e gsm-full-rate")),
        python_wave("python-u8-stereo", 2, 11025, 1),
        python_wave("python-s16-mono", 1, 16000, 2),
        python_wave("python-s24-mono", 1, 48000, 3),
        python_wave("python-s32-stereo", 2, 44100, 4),
        python_wave("python-s16-3ch", 3, 8000, 2),
        python_wave("python-s24-8ch", 8, 48000, 3),
        sndfile("sndfile-rf64-s16-stereo", 2, 44100, SF_FORMAT_RF64 | SF_FORMAT_PCM_16),
        sndfile("sndfile-rf64-s24-6ch", 6, 48000, SF_FORMAT_RF64 | SF_FORMAT_PCM_24),
        sndfile("sndfile-wavex-s32-stereo", 2, 48000, SF_FORMAT_WAVEX | SF_FORMAT_PCM_32),
        sndfile("sndfile-s24-mono", 1, 44100, SF_FORMAT_WAV | SF_FORMAT_PCM_24),
        not_pcm(sndfile("sndfile-wavex-float-4ch", 4, 48000, SF_FORMAT_WAVEX | SF_FORMAT_FLOAT)),
        not_pcm(sndfile("sndfile-double-mono", 1, 22050, SF_FORMAT_WAV | SF_FORMAT_DOUBLE)),
        not_pcm(sndfile("sndfile-ima-adpcm-stereo", 2, 44100, SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM)),
        not_pcm(sndfile("sndfile-ms-adpcm-mono", 1, 16000, SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM)),
        not_pcm(sndfile("sndfile-gsm610-mono", 1, 8000, SF_FORMAT_WAV | SF_FORMAT_GSM610)),
        not_pcm(sndfile("sndfile-g721-mono", 1, 8000, SF_FORMAT_WAV | SF_FORMAT_G721_32)),
        not_riff(sndfile("sndfile-w64-s16-stereo", 2, 44100, SF_FORMAT_W64 | SF_FORMAT_PCM_16)),
        bytes("bytes-12bit-mono", 1, 8000, built::twelve_bit_mono),
        bytes("bytes-20bit-stereo", 2, 48000, built::twenty_bit_stereo),
        bytes("bytes-extensible-24-in-32-stereo", 2, 96000, built::extensible_24_in_32_stereo),
    };
    return all;
}

}  // namespace kelvra::test::corpus
