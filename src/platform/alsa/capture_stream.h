#pragma once
// A capture device read on a background thread: each block read goes to a
// sink, in order, until the sink has enough or the stream is stopped. The
// sink's first frame is the first one the input really delivered: a stream
// may open with frames of exact silence that no live input produces.
#include <alsa/asoundlib.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace kelvra::platform::alsa {

class CaptureStream {
public:
    // Takes what it is handed; returns false when it wants no more.
    using Sink = std::function<bool(const uint8_t* bytes, std::size_t size)>;

    // Owns `pcm`, an open capture device at `rate` frames a second, and
    // closes it. `silence` is the byte of a silent sample in its format.
    CaptureStream(snd_pcm_t* pcm, uint32_t rate, uint32_t frame_bytes, uint8_t silence);
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    // Starts the device and the reading thread. False when either fails.
    // Frames of exact silence at the start are held back until the first
    // other frame, for at most a tenth of a second of them: an input that is
    // really silent still delivers its silence after that.
    bool start(Sink sink);
    // Ends capture and waits for the thread, which finishes the block it is
    // reading; what the sink took stays taken.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();
    // The frames of a block just read that go to the sink, from `*first` on.
    std::size_t live_frames(const uint8_t* block, std::size_t frames, std::size_t* first);

    snd_pcm_t* const pcm_;
    const uint32_t frame_bytes_;
    const uint8_t silence_;
    const uint64_t settle_frames_;  // the most leading silence held back
    uint64_t settle_left_ = 0;
    Sink sink_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace kelvra::platform::alsa
