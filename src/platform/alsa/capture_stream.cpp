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

CaptureStream::CaptureStream(snd_pcm_t* pcm, uint32_t frame_bytes, uint8_t silence)
    : pcm_(pcm), frame_bytes_(frame_bytes), silence_(silence) {}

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
        } else if (!sink_(block.data(), static_cast<std::size_t>(read) * frame_bytes_)) {
            return;
        }
    }
}

}  // namespace kelvra::platform::alsa
