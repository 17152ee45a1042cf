#pragma once
// Where the player takes a sound's frames from, pass after pass: the file's
// bytes as stored, or 16-bit samples from a decoder.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "wav_file_format.h"

namespace kelvra::platform {

class SampleSource {
public:
    virtual ~SampleSource() = default;
    // Bytes of one frame as read into a block.
    virtual uint32_t frame_bytes() const = 0;
    // No frame at all: there is nothing to repeat.
    virtual bool empty() const = 0;
    // Starts a pass at the first frame; false when that cannot be done.
    virtual bool rewind() = 0;
    // Reads up to `frames` frames into `block`; how many, 0 at the end of the pass.
    virtual std::size_t read(uint8_t* block, std::size_t frames) = 0;
};

// The samples as `file` stores them, where `samples` found them. The file
// stays the caller's and must outlive the source.
std::unique_ptr<SampleSource> stored_samples(std::FILE* file, const WavSamples& samples);

// The samples of `file`, of `samples.channels` and `samples.rate`, decoded to
// native-endian 16-bit integers a block at a time. Null when the decoder does
// not read the file. The file stays the caller's and must outlive the source.
std::unique_ptr<SampleSource> decoded_samples(std::FILE* file, const WavSamples& samples);

}  // namespace kelvra::platform
