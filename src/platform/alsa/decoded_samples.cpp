// Decoding through libsndfile, for encodings the device cannot take as they
// are stored (ADPCM, GSM 6.10, and any the device refuses).
#include <sndfile.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <vector>

#include "sample_source.h"

namespace kelvra::platform {
namespace {

class DecodedSamples : public SampleSource {
public:
    DecodedSamples(SNDFILE* sound, const SF_INFO& info, std::vector<int16_t> buffer)
        : sound_(sound), info_(info), buffer_(std::move(buffer)) {}
    ~DecodedSamples() override { sf_close(sound_); }
    DecodedSamples(const DecodedSamples&) = delete;
    DecodedSamples& operator=(const DecodedSamples&) = delete;

    uint32_t frame_bytes() const override { return static_cast<uint32_t>(sizeof(int16_t) * info_.channels); }
    bool empty() const override { return info_.frames == 0; }
    bool rewind() override { return sf_seek(sound_, 0, SEEK_SET) == 0; }
    std::size_t read(uint8_t* block, std::size_t frames) override {
        const std::size_t channels = static_cast<std::size_t>(info_.channels);
        if (frames * channels > buffer_.size()) frames = buffer_.size() / channels;
        const sf_count_t got = sf_readf_short(sound_, buffer_.data(), static_cast<sf_count_t>(frames));
        if (got <= 0) return 0;
        std::memcpy(block, buffer_.data(), static_cast<std::size_t>(got) * frame_bytes());
        return static_cast<std::size_t>(got);
    }

private:
    SNDFILE* const sound_;
    const SF_INFO info_;
    std::vector<int16_t> buffer_;
};

// Frames decoded at a time; the player asks for no more than its own block.
constexpr std::size_t decode_block_frames = 1024;

}  // namespace

std::unique_ptr<SampleSource> decoded_samples(std::FILE* file, const WavSamples& samples) {
    // libsndfile reads through the descriptor from where it stands: the start.
    // The stream is not read again, so its buffer does not matter.
    const int fd = fileno(file);
    if (lseek(fd, 0, SEEK_SET) != 0) return nullptr;
    SF_INFO info{};
    SNDFILE* sound = sf_open_fd(fd, SFM_READ, &info, SF_FALSE);
    if (!sound) return nullptr;
    if (info.channels != samples.channels || info.samplerate != static_cast<int>(samples.rate)) {
        sf_close(sound);
        return nullptr;
    }
    try {
        std::vector<int16_t> buffer(decode_block_frames * static_cast<std::size_t>(info.channels));
        return std::make_unique<DecodedSamples>(sound, info, std::move(buffer));
    } catch (...) {
        sf_close(sound);
        return nullptr;
    }
}

}  // namespace kelvra::platform
