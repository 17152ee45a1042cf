#pragma once
// Turns frames of integer PCM, as a WAV file lays them out, into the 16-bit
// samples of the caller's arrays.
#include <cstddef>
#include <cstdint>

namespace kelvra::wav {

// How one frame sits in the data.
struct FrameLayout {
    unsigned sample_bytes;  // the container of one sample: 1 to 4
    unsigned channels;      // at least 1
    std::size_t frame_bytes() const { return std::size_t(sample_bytes) * channels; }
};

// Unpacks `count` frames of `block`. `left` gets the first channel of every
// frame and, for two channels only, `right` the second. 8-bit samples are
// centred on 128 and keep their scale; wider ones keep their top 16 bits.
void unpack_frames(const uint8_t* block, std::size_t count, const FrameLayout& layout, int16_t* left,
                   int16_t* right);

}  // namespace kelvra::wav
