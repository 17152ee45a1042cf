#include "recorder.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "device.h"
#include "../system.h"

namespace kelvra::platform::alsa {
namespace {
// The largest take a WAV header can describe.
constexpr uint64_t max_take_bytes = UINT32_MAX - 36;
}  // namespace

std::unique_ptr<Recorder> Recorder::open(const char* format_file) {
    std::FILE* file = open_regular_file(format_file);
    if (!file) return nullptr;
    PcmFormat f;
    const bool readable = read_recording_format(file, &f);
    std::fclose(file);
    if (!readable) return nullptr;
    snd_pcm_t* pcm = open_default(SND_PCM_STREAM_CAPTURE, f.bits, f.channels, f.rate);
    if (!pcm) return nullptr;
    std::unique_ptr<Recorder> recorder(new (std::nothrow) Recorder(pcm, f));
    if (!recorder) snd_pcm_close(pcm);
    return recorder;
}

Recorder::Recorder(snd_pcm_t* pcm, const PcmFormat& format)
    : format_(format), stream_(pcm, format.rate, format.frame_bytes(), silence_byte(format.bits)) {}

uint64_t Recorder::bytes_for(uint64_t ms) const {
    const uint64_t frames = std::min<uint64_t>(ms, max_take_bytes) * format_.rate / 1000;
    return std::min<uint64_t>(frames * format_.frame_bytes(), max_take_bytes);
}

bool Recorder::take(const uint8_t* bytes, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t wanted = static_cast<std::size_t>(std::min<uint64_t>(size, take_limit_ - take_.size()));
    take_.insert(take_.end(), bytes, bytes + wanted);
    return take_.size() < take_limit_;
}

Recorder::Start Recorder::record(uint64_t from_ms, uint64_t length_ms) {
    stream_.stop();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const uint64_t from = bytes_for(from_ms);
        if (from > take_.size()) return Start::past_the_end;
        take_.resize(static_cast<std::size_t>(from));
        take_limit_ = std::min<uint64_t>(from + bytes_for(length_ms), max_take_bytes);
    }
    const bool started =
        stream_.start([this](const uint8_t* bytes, std::size_t size) { return take(bytes, size); });
    return started ? Start::recording : Start::device_failed;
}

bool Recorder::save(const char* path) {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        bytes = wav_header(format_, static_cast<uint32_t>(take_.size()));
        bytes.insert(bytes.end(), take_.begin(), take_.end());
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace kelvra::platform::alsa
