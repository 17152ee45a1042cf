#pragma once
// The WAV files the platform layer plays, takes recording formats from, and
// saves recordings into: PCM, 8 or 16 bits, one or two channels.
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kelvra::platform {

struct PcmFormat {
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t rate = 0;
    uint32_t frame_bytes() const { return channels * (bits / 8u); }
};

// An open WAV file positioned by its chunks: where its samples start and how
// many bytes of them the file really holds.
struct WavSamples {
    PcmFormat format;
    uint64_t data_offset = 0;
    uint64_t data_bytes = 0;
};

// Reads the chunk list of `file` up to the first "fmt " and "data" chunks.
// False when the file is not a PCM WAV file in a format the layer handles.
bool locate_samples(std::FILE* file, WavSamples* samples);

// The canonical 44-byte header in front of `data_bytes` bytes of `format`.
std::vector<uint8_t> wav_header(const PcmFormat& format, uint32_t data_bytes);

}  // namespace kelvra::platform
