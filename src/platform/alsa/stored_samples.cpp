/*
 * Streams the stored frames of a WAV file, one pass at a time. A pass begins with rewind(), since
 * the remaining count starts at zero and read() returns nothing before it.
 */
#include "sample_source.h"

#include <algorithm>
#include <new>

#include "../../wavfile/wav_chunks.h"

namespace kelvra::platform {
namespace {

class StoredSamples : public SampleSource {
public:
    StoredSamples(std::FILE* file, const WavSamples& samples) : file_(file), samples_(samples) {}

    uint32_t frame_bytes() const override { return samples_.frame_bytes; }
    bool empty() const override { return samples_.data_bytes == 0; }
    bool rewind() override {
        left_ = samples_.data_bytes;
        return wav::seek_to(file_, samples_.data_offset);
    }
    std::size_t read(uint8_t* block, std::size_t frames) override {
        // Capped at what the pass has left: with 4-byte frames, 1024 frames asked and 1000 bytes
        // left, 1000 bytes are read and 250 frames returned.
        const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(frames * samples_.frame_bytes, left_));
        const std::size_t got = std::fread(block, 1, want, file_) / samples_.frame_bytes;
        left_ -= got * samples_.frame_bytes;
        return got;
    }

private:
    std::FILE* const file_;
    const WavSamples samples_;
    uint64_t left_ = 0;  // bytes of the pass still to read
};

}  // namespace

std::unique_ptr<SampleSource> stored_samples(std::FILE* file, const WavSamples& samples) {
    // read() divides by the frame size, so zero is refused here.
    if (samples.frame_bytes == 0) return nullptr;
    return std::unique_ptr<SampleSource>(new (std::nothrow) StoredSamples(file, samples));
}

}  // namespace kelvra::platform
