#pragma once
// A WAV reader written apart from this library, to read back what savewav16
// wrote. Builds without one link a stand-in that reports it unavailable.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvra::test {

struct IndependentRead {
    bool opened = false;
    std::string error;  // why the file did not open
    int channels = 0, rate = 0;
    int64_t frames = 0;
    bool pcm16 = false;                // a WAV file of 16-bit PCM samples
    std::vector<int16_t> interleaved;  // every frame the reader could read
};

bool independent_reader_available();
IndependentRead read_independently(const std::string& path);

}  // namespace kelvra::test
