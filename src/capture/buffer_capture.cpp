#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "../platform/platform.h"
#include "../platform/system.h"
#include "capture.h"

namespace kelvra::capture {
namespace {

using platform::WaveBuffer;
using platform::WaveInput;

constexpr uint32_t capture_bytes = capture_samples * 2;

// Failure after the buffer was queued: the device hands it back before it closes.
int32_t abandon(WaveInput* input, int32_t code) {
    platform::wave_input_reset(input);
    platform::wave_input_close(input);
    return code;
}

// A device may start late; give it a bounded while to hand the buffer back.
// The bound is elapsed time: a short sleep may last longer than asked.
void wait_for_delivery(WaveInput* input, WaveBuffer* buffer) {
    const uint64_t start = platform::monotonic_ms();
    while (platform::wave_input_bytes_delivered(input, buffer) < capture_bytes &&
           platform::monotonic_ms() - start < late_delivery_bound_ms)
        platform::sleep_ms(late_delivery_step_ms);
}

// The bytes of the capture that hold the samples returned.
uint32_t bytes_needed(int32_t count) {
    const int64_t samples = std::min<int64_t>(capture_samples, int64_t{lead_in_samples} + std::max(count, 0));
    return static_cast<uint32_t>(count > 0 ? samples * 2 : 0);
}

}  // namespace

uint32_t buffer_wait_ms(int32_t samplerate) {
    const uint32_t rate = static_cast<uint32_t>(samplerate);
    return rate == 0 ? 0 : 2048000u / rate;
}

int32_t record_buffer(int32_t samplerate, int32_t count, int16_t* buffer) {
    const std::size_t scratch_samples =
        std::max<int64_t>(capture_samples, static_cast<int64_t>(count) + lead_in_samples);
    // Cleared, so samples the device did not fill read as silence.
    std::unique_ptr<int16_t[]> scratch(new (std::nothrow) int16_t[scratch_samples]());
    if (!scratch) return 3;

    const uint32_t rate = static_cast<uint32_t>(samplerate);
    const platform::WaveFormat format{1, 1, rate, (rate * 16u) / 8u, 2, 16, 0};
    WaveInput* input = nullptr;
    if (platform::wave_input_open(&input, format) != 0) return 3;

    WaveBuffer header{reinterpret_cast<char*>(scratch.get()), capture_bytes, capture_bytes, 0};
    if (platform::wave_input_prepare(input, &header, platform::wave_header_size) != 0 ||
        header.flags != platform::wave_buffer_prepared) {
        platform::wave_input_close(input);
        return 4;
    }
    if (platform::wave_input_add_buffer(input, &header, platform::wave_header_size) != 0)
        return abandon(input, 5);
    if (platform::wave_input_start(input) != 0) return abandon(input, 6);

    platform::sleep_ms(buffer_wait_ms(samplerate));
    wait_for_delivery(input, &header);
    platform::wave_input_stop(input);
    const uint32_t delivered = platform::wave_input_bytes_delivered(input, &header);
    platform::wave_input_close(input);
    // An input that stopped delivering (its server died or froze) leaves the
    // samples asked for unrecorded: a capture that did not run, not silence.
    if (delivered < bytes_needed(count)) return 6;

    if (count > 0) std::memcpy(buffer, scratch.get() + lead_in_samples, sizeof(int16_t) * count);
    return 0;
}

}  // namespace kelvra::capture
