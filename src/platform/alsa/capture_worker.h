#pragma once
// Capture for the whole process: one long-lived worker thread opens, starts,
// reads, stops and closes every capture device, and callers wait for it a
// bounded while, never for a device call itself. A device that stalls or a
// sound server that is frozen holds up the worker; a caller then reports
// failure in time, and a worker stuck that long is replaced (see
// worker_crew.h).
#include <cstdint>
#include <memory>

#include "capture_entry.h"

namespace kelvra::platform::alsa {

// Opens the "default" capture device for PCM of `bits` (8 or 16) and one or
// two channels, whose frames will go to `sink`. Null when it does not open,
// or not in time.
Capture open_capture(uint16_t bits, uint16_t channels, uint32_t rate, CaptureStream::Sink sink);

// Starts reading; false when the device does not start, or not in time.
bool start_capture(const Capture& capture);

// Stops reading; returns at once, and the device stops soon after.
void stop_capture(const Capture& capture);

// Releases the device; returns at once. `capture` is empty afterwards.
void close_capture(Capture& capture);

}  // namespace kelvra::platform::alsa
