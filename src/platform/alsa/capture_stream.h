#pragma once
// One open capture device and what its frames are for. The capture worker
// makes every call on it; nothing here starts a thread or waits for one.
// The sink's first frame is the first one the input really delivered: a
// stream may open with frames of exact silence that no live input produces.
#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace kelvra::platform::alsa {

class CaptureStream {
public:
    // Takes what it is handed; returns false when it wants no more. Called on
    // the capture worker, so what it writes to must outlive the stream.
    using Sink = std::function<bool(const uint8_t* bytes, std::size_t size)>;

    // A stream of PCM of `bits` (8 or 16) per sample and one or two channels
    // at `rate` frames a second. Everything it needs is allocated here, so
    // that nothing can fail for want of memory once its device is open.
    CaptureStream(uint16_t bits, uint16_t channels, uint32_t rate, Sink sink);
    // Closes the device if it is open.
    ~CaptureStream();
    CaptureStream(const CaptureStream&) = delete;
    CaptureStream& operator=(const CaptureStream&) = delete;

    // Opens the "default" capture device; false when it does not open.
    bool open();
    // Drops what the device holds and closes it, if it is open.
    void close();
    // At exit or unload: hands the device to a thread that closes it outside
    // the library's code.
    void let_go_in_background();

    // Starts the device; false when it fails. Frames of exact silence at the
    // start are held back until the first other frame, for at most a tenth of
    // a second of them: an input that is really silent still delivers its
    // silence after that.
    bool begin();
    // Ends capture; what the sink took stays taken.
    void end();

    enum class Pumped { nothing, frames, sated, failed };
    // Hands the sink what the device holds, without waiting for more:
    // nothing there yet, frames handed, the sink wants no more, or the device
    // failed for good.
    Pumped pump();

private:
    // The frames of a block just read that go to the sink, from `*first` on.
    std::size_t live_frames(const uint8_t* block, std::size_t frames, std::size_t* first);

    snd_pcm_t* pcm_ = nullptr;
    const uint16_t bits_, channels_;
    const uint32_t rate_;
    const uint32_t frame_bytes_;
    const uint8_t silence_;
    const uint64_t settle_frames_;  // the most leading silence held back
    uint64_t settle_left_ = 0;
    const Sink sink_;
    std::vector<uint8_t> block_;
};

}  // namespace kelvra::platform::alsa
