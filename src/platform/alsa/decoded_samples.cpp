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

// Frames decoded at a time; the player asks for no more than its own block.
constexpr std::size_t decode_block_frames = 1024;

// libsndfile reads through the descriptor from where it stands: the start.
// The stream is not read again, so its buffer does not matter.
SNDFILE* open_decoder(int fd, SF_INFO* info) {
    *info = SF_INFO{};
    return lseek(fd, 0, SEEK_SET) == 0 ? sf_open_fd(fd, SFM_READ, info, SF_FALSE) : nullptr;
}

class DecodedSamples : public SampleSource {
public:
    DecodedSamples(int fd, SNDFILE* sound, const SF_INFO& info, std::vector<int16_t> buffer)
        : fd_(fd), sound_(sound), info_(info), buffer_(std::move(buffer)) {}
    ~DecodedSamples() override {
        if (sound_) sf_close(sound_);
    }
    DecodedSamples(const DecodedSamples&) = delete;
    DecodedSamples& operator=(const DecodedSamples&) = delete;

    uint32_t frame_bytes() const override { return static_cast<uint32_t>(sizeof(int16_t) * info_.channels); }
    bool empty() const override { return info_.frames == 0; }

    // The first pass starts where the decoder was opened. Some encodings
    // (GSM 6.10) cannot seek: the decoder is opened afresh for each pass.
    bool rewind() override {
        if (fresh_) {
            fresh_ = false;
            return true;
        }
        if (info_.seekable) return sf_seek(sound_, 0, SEEK_SET) == 0;
        sf_close(sound_);
        SF_INFO again;
        sound_ = open_decoder(fd_, &again);
        return sound_ && again.channels == info_.channels;
    }

    std::size_t read(uint8_t* block, std::size_t frames) override {
        if (!sound_) return 0;
        const std::size_t channels = static_cast<std::size_t>(info_.channels);
        if (frames * channels > buffer_.size()) frames = buffer_.size() / channels;
        const sf_count_t got = sf_readf_short(sound_, buffer_.data(), static_cast<sf_count_t>(frames));
        if (got <= 0) return 0;
        std::memcpy(block, buffer_.data(), static_cast<std::size_t>(got) * frame_bytes());
        return static_cast<std::size_t>(got);
    }

private:
    const int fd_;
    SNDFILE* sound_;
    const SF_INFO info_;
    std::vector<int16_t> buffer_;
    bool fresh_ = true;
};

}  // namespace

std::unique_ptr<SampleSource> decoded_samples(std::FILE* file, const WavSamples& samples) {
    const int fd = fileno(file);
    SF_INFO info;
    SNDFILE* sound = open_decoder(fd, &info);
    if (!sound) return nullptr;
    if (info.channels != samples.channels || info.samplerate != static_cast<int>(samples.rate)) {
        sf_close(sound);
        return nullptr;
    }
    try {
        std::vector<int16_t> buffer(decode_block_frames * static_cast<std::size_t>(info.channels));
        return std::make_unique<DecodedSamples>(fd, sound, info, std::move(buffer));
    } catch (...) {
        sf_close(sound);
        return nullptr;
    }
}

}  // namespace kelvra::platform
