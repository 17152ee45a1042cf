#pragma once
// One capture as the capture service holds it: its stream, the state the
// worker has brought it to, and what its caller asks of it. Guarded by the
// service's mutex.
#include <cstdint>
#include <memory>

#include "capture_stream.h"

namespace kelvra::platform::alsa {

// Where a capture's device stands. Only the worker moves it, after the
// device call the state names; a caller only asks (below) and waits.
enum class CaptureState {
    opening,   // the device is to be opened, or the worker opens it; the caller waits for it
    open,      // open and not reading: a start may be asked, or a close
    starting,  // the worker starts the device; the caller of the start waits for it
    running,   // the device runs, and the worker reads it into the sink unless the sink is sated
    stopping,  // the worker stops the device, which is then open again
    closing,   // the worker closes the device and forgets the capture; the device is gone after
};

struct CaptureEntry {
    explicit CaptureEntry(uint16_t bits, uint16_t channels, uint32_t rate, CaptureStream::Sink sink)
        : stream(bits, channels, rate, std::move(sink)) {}

    CaptureStream stream;
    CaptureState state = CaptureState::opening;
    bool busy = false;  // a worker is in a device call on it
    // What the caller asks, which the worker serves between its calls.
    bool start_asked = false;  // until the worker answers it
    bool stop_asked = false;
    bool close_asked = false;  // also when the caller gave up on the open
    // What the worker found.
    bool failed = false;  // the open or the start failed, or the device failed for good
    bool sated = false;   // the sink wants no more until the next start
};

using Capture = std::shared_ptr<CaptureEntry>;

}  // namespace kelvra::platform::alsa
