#pragma once
// The WAV files the platform layer plays, takes recording formats from, and
// saves recordings into, found by the chunk walk the reader uses too.
#include <alsa/asoundlib.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace kelvra::platform {

// A recording format: PCM, 8 or 16 bits, one or two channels.
struct PcmFormat {
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    uint32_t frame_bytes() const { return channels * (bits / 8u); }
};

// The most channels the player hands to the device.
constexpr uint16_t max_play_channels = 8;

// An open WAV file positioned by its chunks: how its samples are encoded, where
// they start and how many bytes of them the file really holds.
struct WavSamples {
    uint16_t channels = 0;
    uint32_t rate = 0;
    uint16_t bits = 0;  // per sample, as declared
    // What the device is given as the file stores it: PCM of up to 32 bits,
    // float, A-law or mu-law. Any other encoding (ADPCM, GSM 6.10, ...) needs
    // a decoder and has none.
    bool stored_playable = false;
    snd_pcm_format_t device_format = SND_PCM_FORMAT_UNKNOWN;
    uint32_t frame_bytes = 0;  // for a stored playable encoding
    uint64_t data_offset = 0;
    uint64_t data_bytes = 0;
};

// Reads the form and chunk list of `file` up to the first "fmt " and "data"
// chunks. False when the file is not a RIFF or RF64 WAVE file with both, of
// one to eight channels at a rate above 0; whether a decoder reads an
// encoding not stored playable is the decoder's to say.
bool locate_samples(std::FILE* file, WavSamples* samples);

// The recording format a WAV file describes; false when it has none the layer records.
bool read_recording_format(std::FILE* file, PcmFormat* format);

// The canonical 44-byte header in front of `data_bytes` bytes of `format`.
std::vector<uint8_t> wav_header(const PcmFormat& format, uint32_t data_bytes);

}  // namespace kelvra::platform
