// Wave input over ALSA's "default" capture device: one queued buffer,
// filled in order by the capture worker.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "capture_worker.h"
#include "device.h"
#include "../platform.h"

namespace kelvra::platform {

// Error results, numbered like the waveform-input errors they stand for.
namespace {
constexpr int error_general = 1;
constexpr int error_no_device = 2;
constexpr int error_invalid_parameter = 11;
constexpr int error_bad_format = 32;
constexpr int error_still_queued = 33;
constexpr int error_unprepared = 34;
constexpr uint16_t format_pcm = 1;

// The queued buffer and how far it is filled. Shared with the capture
// worker, which may hand it a block after the input is closed.
struct Filling {
    std::mutex mutex;
    WaveBuffer* queued = nullptr;
    WaveBuffer* last = nullptr;  // the buffer most recently handed back
    uint32_t filled = 0;

    // Fills the queued buffer from where it stands; once it is handed back,
    // no frame enters it.
    bool take(const uint8_t* bytes, std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!queued) return true;
        const std::size_t copied = std::min<std::size_t>(queued->length - filled, size);
        std::memcpy(queued->data + filled, bytes, copied);
        filled += static_cast<uint32_t>(copied);
        return filled < queued->length;
    }
};
}  // namespace

struct WaveInput {
    std::shared_ptr<Filling> filling = std::make_shared<Filling>();
    alsa::Capture capture;

    // Ends capture and hands the queued buffer back with what it holds.
    void hand_back() {
        alsa::stop_capture(capture);
        std::lock_guard<std::mutex> lock(filling->mutex);
        WaveBuffer* queued = filling->queued;
        if (!queued) return;
        queued->bytes_recorded = filling->filled;
        queued->flags |= wave_buffer_done;
        filling->last = queued;
        filling->queued = nullptr;
    }
};

int wave_input_open(WaveInput** input, const WaveFormat& format) {
    if (!input) return error_invalid_parameter;
    const uint32_t frame_bytes = format.channels * (format.bits_per_sample / 8u);
    if (format.format_tag != format_pcm || format.block_align != frame_bytes || frame_bytes == 0)
        return error_bad_format;
    WaveInput* opened = nullptr;
    try {
        opened = new WaveInput;
    } catch (...) {
        return error_general;
    }
    std::shared_ptr<Filling> filling = opened->filling;
    opened->capture = alsa::open_capture(format.bits_per_sample, format.channels, format.samples_per_second,
                                         [filling](const uint8_t* bytes, std::size_t size) {
                                             return filling->take(bytes, size);
                                         });
    if (!opened->capture) {
        delete opened;
        return error_no_device;
    }
    *input = opened;
    return 0;
}

int wave_input_prepare(WaveInput* input, WaveBuffer* buffer, uint32_t header_size) {
    if (!input || !buffer || !buffer->data || header_size != wave_header_size) return error_invalid_parameter;
    buffer->flags = wave_buffer_prepared;
    return 0;
}

int wave_input_add_buffer(WaveInput* input, WaveBuffer* buffer, uint32_t header_size) {
    if (!input || !buffer || header_size != wave_header_size) return error_invalid_parameter;
    if (!(buffer->flags & wave_buffer_prepared)) return error_unprepared;
    std::lock_guard<std::mutex> lock(input->filling->mutex);
    if (input->filling->queued) return error_still_queued;
    buffer->flags &= ~wave_buffer_done;
    input->filling->queued = buffer;
    input->filling->filled = 0;
    return 0;
}

int wave_input_start(WaveInput* input) {
    if (!input) return error_invalid_parameter;
    return alsa::start_capture(input->capture) ? 0 : error_general;
}

uint32_t wave_input_bytes_delivered(WaveInput* input, WaveBuffer* buffer) {
    if (!input || !buffer) return 0;
    std::lock_guard<std::mutex> lock(input->filling->mutex);
    if (buffer == input->filling->queued) return input->filling->filled;
    return buffer == input->filling->last ? buffer->bytes_recorded : 0;
}

int wave_input_stop(WaveInput* input) {
    if (!input) return error_invalid_parameter;
    input->hand_back();
    return 0;
}

int wave_input_reset(WaveInput* input) { return wave_input_stop(input); }

int wave_input_close(WaveInput* input) {
    if (!input) return error_invalid_parameter;
    input->hand_back();
    alsa::close_capture(input->capture);
    delete input;
    return 0;
}

}  // namespace kelvra::platform
