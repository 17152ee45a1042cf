#include "capture_stream.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include "device.h"
#include "../posix/library_thread.h"

namespace kelvra::platform::alsa {
namespace {
constexpr snd_pcm_uframes_t block_frames = 256;
// How long one wait for the device lasts before the stop flag is looked at again.
constexpr int ready_poll_ms = 20;
}

CaptureStream::CaptureStream(snd_pcm_t* pcm, uint32_t rate, uint32_t frame_bytes, uint8_t silence)
    : pcm_(pcm), frame_bytes_(frame_bytes), silence_(silence), settle_frames_(rate / 10) {}

CaptureStream::~CaptureStream() {
    stop();
    snd_pcm_close(pcm_);
}

bool CaptureStream::start(Sink sink) {
    if (running()) return true;
    // Blocking mode: a non-blocking capture stream of the PulseAudio plugin
    // starts late. Reads never block for long all the same (see run()).
    snd_pcm_nonblock(pcm_, 0);
    if (snd_pcm_prepare(pcm_) < 0 || snd_pcm_start(pcm_) < 0) return false;
    sink_ = std::move(sink);
    settle_left_ = settle_frames_;
    stopping_ = false;
    try {
        thread_ = posix::start_library_thread([this] { run(); });
    } catch (...) {
        snd_pcm_drop(pcm_);
        return false;
    }
    return true;
}

void CaptureStream::stop() {
    if (!running()) return;
    stopping_ = true;
    thread_.join();
    snd_pcm_drop(pcm_);
}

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

void CaptureStream::run() {
    std::vector<uint8_t> block(block_frames * frame_bytes_);
    while (!stopping_) {
        // Wait with a timeout and read only what is there, so that a device
        // that stalls never holds the thread in a read past a stop request.
        const int ready = snd_pcm_wait(pcm_, ready_poll_ms);
        if (ready == 0) continue;
        const snd_pcm_sframes_t available = ready < 0 ? ready : snd_pcm_avail_update(pcm_);
        if (available == 0) continue;
        snd_pcm_sframes_t read = available;
        if (available > 0) {
            // Cleared each time: a plugin may count frames it never wrote (the file
            // plugin past the end of its input), and those must read as silence.
            std::fill(block.begin(), block.end(), silence_);
            read = snd_pcm_readi(pcm_, block.data(), std::min<snd_pcm_uframes_t>(available, block_frames));
        }
        if (read == -EAGAIN || read == 0) continue;
        if (read < 0) {
            // An overrun loses samples but capture goes on; anything else ends it.
            if (snd_pcm_recover(pcm_, static_cast<int>(read), 1) < 0 || snd_pcm_start(pcm_) < 0) return;
            continue;
        }
        std::size_t first = 0;
        const std::size_t live = live_frames(block.data(), static_cast<std::size_t>(read), &first);
        if (live > 0 && !sink_(block.data() + first * frame_bytes_, live * frame_bytes_)) return;
    }
}

}  // namespace kelvra::platform::alsa
