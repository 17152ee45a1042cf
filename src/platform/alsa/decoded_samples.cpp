// Decoding through libsndfile, for encodings the device cannot take as they
// are stored (ADPCM, GSM 6.10, and any the device refuses).
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "sample_source.h"

namespace kelvra::platform {
namespace {

// Frames decoded at a time; the player asks for no more than its own block.
constexpr std::size_t decode_block_frames = 1024;

// libsndfile hands out floating-point samples unscaled when asked for
// integers, so they are read as doubles and scaled here, the way ALSA's own
// conversion scales them: to 32 bits, truncated, then the top 16, with
// everything beyond full scale clipped.
int16_t from_floating_point(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 1.0) return INT16_MAX;
    if (x <= -1.0) return INT16_MIN;
    return static_cast<int16_t>(static_cast<int32_t>(x * 2147483648.0) >> 16);
}

bool is_floating_point(const SF_INFO& info) {
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    return subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
}

// libsndfile reads through the descriptor from where it stands: the start.
// The stream is not read again, so its buffer does not matter.
SNDFILE* open_decoder(int fd, SF_INFO* info) {
    *info = SF_INFO{};
    return lseek(fd, 0, SEEK_SET) == 0 ? sf_open_fd(fd, SFM_READ, info, SF_FALSE) : nullptr;
}

class DecodedSamples : public SampleSource {
public:
    DecodedSamples(int fd, SNDFILE* sound, const SF_INFO& info, std::size_t block_frames)
        : fd_(fd), sound_(sound), info_(info), floating_(is_floating_point(info)),
          samples_(block_frames * static_cast<std::size_t>(info.channels)),
          doubles_(floating_ ? samples_.size() : 0) {}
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
        frames = std::min(frames, samples_.size() / channels);
        sf_count_t got = 0;
        if (floating_) {
            got = sf_readf_double(sound_, doubles_.data(), static_cast<sf_count_t>(frames));
            for (sf_count_t i = 0; i < got * static_cast<sf_count_t>(channels); ++i)
                samples_[static_cast<std::size_t>(i)] = from_floating_point(doubles_[static_cast<std::size_t>(i)]);
        } else {
            got = sf_readf_short(sound_, samples_.data(), static_cast<sf_count_t>(frames));
        }
        if (got <= 0) return 0;
        std::memcpy(block, samples_.data(), static_cast<std::size_t>(got) * frame_bytes());
        return static_cast<std::size_t>(got);
    }

private:
    const int fd_;
    SNDFILE* sound_;
    const SF_INFO info_;
    const bool floating_;
    std::vector<int16_t> samples_;
    std::vector<double> doubles_;  // floating-point samples before scaling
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
        return std::make_unique<DecodedSamples>(fd, sound, info, decode_block_frames);
    } catch (...) {
        sf_close(sound);
        return nullptr;
    }
}

}  // namespace kelvra::platform
