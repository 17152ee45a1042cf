#pragma once
// A capture device read on a background thread: each block read goes to a
// sink, in order, until the sink has enough or the stream is stopped.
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

    // Owns `pcm`, an open capture device, and closes it. `silence` is the
    // byte of a silent sample in its format.
    CaptureStream(snd_pcm_t* pcm, uint32_t frame_bytes, uint8_t silence);
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    // Starts the device and the reading thread. False when either fails.
    bool start(Sink sink);
    // Ends capture and waits for the thread, which finishes the block it is
    // reading; what the sink took stays taken.
    void stop();
    bool running() const { return thread_.joinable(); }

private:
    void run();

    snd_pcm_t* const pcm_;
    const uint32_t frame_bytes_;
    const uint8_t silence_;
    Sink sink_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace kelvra::platform::alsa
