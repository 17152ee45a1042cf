#include "capture_stream.h"

#include <algorithm>
#include <cerrno>

#include "device.h"
#include "device_lock.h"

namespace kelvra::platform::alsa {
namespace {
constexpr snd_pcm_uframes_t block_frames = 256;
}

CaptureStream::CaptureStream(uint16_t bits, uint16_t channels, uint32_t rate, Sink sink)
    : bits_(bits), channels_(channels), rate_(rate), frame_bytes_(channels * (bits / 8u)), silence_(silence_byte(bits)),
      settle_frames_(rate / 10), sink_(std::move(sink)), block_(block_frames * frame_bytes_) {}

CaptureStream::~CaptureStream() { close(); }

bool CaptureStream::open() {
    pcm_ = open_default(SND_PCM_STREAM_CAPTURE, bits_, channels_, rate_);
    return pcm_ != nullptr;
}

void CaptureStream::close() {
    if (!pcm_) return;
    snd_pcm_drop(pcm_);
    close_device(pcm_);
    pcm_ = nullptr;
}

void CaptureStream::let_go_in_background() {
    close_device_in_background(pcm_);
    pcm_ = nullptr;
}

bool CaptureStream::begin() {
    // Blocking mode: a non-blocking capture stream of the PulseAudio plugin
    // starts late. Reads never block all the same: they take only what the
    // device holds.
    snd_pcm_nonblock(pcm_, 0);
    settle_left_ = settle_frames_;
    return snd_pcm_prepare(pcm_) >= 0 && snd_pcm_start(pcm_) >= 0;
}

void CaptureStream::end() { snd_pcm_drop(pcm_); }

// PipeWire's ALSA plugin hands a newly linked capture stream one graph
// quantum of zeros before the first frames of the source; a live input never
// gives exact digital silence, so frames of it at the start are not yet the
// input. Bounded, so that an input that is silent still reads as silence.
std::size_t CaptureStream::live_frames(const uint8_t* block, std::size_t frames, std::size_t* first) {
    *first = 0;
    if (settle_left_ == 0) return frames;
    const uint8_t* end = block + frames * frame_bytes_;
    const uint8_t* sound = std::find_if(block, end, [this](uint8_t b) { return b != silence_; });
    const std::size_t silent = static_cast<std::size_t>(sound - block) / frame_bytes_;
    *first = static_cast<std::size_t>(std::min<uint64_t>(silent, settle_left_));
    settle_left_ = silent < frames ? 0 : settle_left_ - *first;
    return frames - *first;
}

CaptureStream::Pumped CaptureStream::pump() {
    snd_pcm_sframes_t available = snd_pcm_avail_update(pcm_);
    snd_pcm_sframes_t read = available;
    if (available > 0) {
        // Cleared each time: a plugin may count frames it never wrote (the file
        // plugin past the end of its input), and those must read as silence.
        std::fill(block_.begin(), block_.end(), silence_);
        read = snd_pcm_readi(pcm_, block_.data(), std::min<snd_pcm_uframes_t>(available, block_frames));
    }
    if (read == -EAGAIN || read == 0) return Pumped::nothing;
    if (read < 0) {
        // An overrun loses samples, a suspended device comes back, and capture
        // goes on; anything else ends it. After a resume the stream may be
        // running already.
        if (snd_pcm_recover(pcm_, static_cast<int>(read), 1) < 0) return Pumped::failed;
        if (snd_pcm_state(pcm_) != SND_PCM_STATE_RUNNING && snd_pcm_start(pcm_) < 0) return Pumped::failed;
        return Pumped::nothing;
    }
    std::size_t first = 0;
    const std::size_t live = live_frames(block_.data(), static_cast<std::size_t>(read), &first);
    if (live > 0 && !sink_(block_.data() + first * frame_bytes_, live * frame_bytes_)) return Pumped::sated;
    return Pumped::frames;
}

}  // namespace kelvra::platform::alsa
