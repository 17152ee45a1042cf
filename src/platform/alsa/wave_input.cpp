// Wave input over ALSA's "default" capture device: one queued buffer,
// filled in order by the capture stream's thread.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

#include "capture_stream.h"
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
}  // namespace

struct WaveInput {
    WaveInput(snd_pcm_t* pcm, uint32_t rate, uint32_t frame_bytes, uint16_t bits)
        : stream(pcm, rate, frame_bytes, alsa::silence_byte(bits)) {}

    // Runs on the capture thread: fills the queued buffer from where it stands.
    bool take(const uint8_t* bytes, std::size_t size) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!queued) return true;
        const std::size_t room = queued->length - filled;
        const std::size_t copied = std::min(room, size);
        std::memcpy(queued->data + filled, bytes, copied);
        filled += static_cast<uint32_t>(copied);
        return filled < queued->length;
    }

    // Ends capture and hands the queued buffer back with what it holds.
    void hand_back() {
        stream.stop();
        std::lock_guard<std::mutex> lock(mutex);
        if (!queued) return;
        queued->bytes_recorded = filled;
        queued->flags |= wave_buffer_done;
        last = queued;
        queued = nullptr;
    }

    alsa::CaptureStream stream;
    std::mutex mutex;           // guards the buffer fields the capture thread touches
    WaveBuffer* queued = nullptr;
    WaveBuffer* last = nullptr;  // the buffer most recently handed back
    uint32_t filled = 0;
};

int wave_input_open(WaveInput** input, const WaveFormat& format) {
    alsa::keep_quiet();
    if (!input) return error_invalid_parameter;
    const uint32_t frame_bytes = format.channels * (format.bits_per_sample / 8u);
    if (format.format_tag != format_pcm || format.block_align != frame_bytes || frame_bytes == 0)
        return error_bad_format;
    snd_pcm_t* pcm =
        alsa::open_default(SND_PCM_STREAM_CAPTURE, format.bits_per_sample, format.channels, format.samples_per_second);
    if (!pcm) return error_no_device;
    try {
        *input = new WaveInput(pcm, format.samples_per_second, frame_bytes, format.bits_per_sample);
    } catch (...) {
        snd_pcm_close(pcm);
        return error_general;
    }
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
    std::lock_guard<std::mutex> lock(input->mutex);
    if (input->queued) return error_still_queued;
    buffer->flags &= ~wave_buffer_done;
    input->queued = buffer;
    input->filled = 0;
    return 0;
}

int wave_input_start(WaveInput* input) {
    if (!input) return error_invalid_parameter;
    return input->stream.start([input](const uint8_t* bytes, std::size_t size) { return input->take(bytes, size); })
               ? 0
               : error_general;
}

uint32_t wave_input_bytes_delivered(WaveInput* input, WaveBuffer* buffer) {
    if (!input || !buffer) return 0;
    std::lock_guard<std::mutex> lock(input->mutex);
    if (buffer == input->queued) return input->filled;
    return buffer == input->last ? buffer->bytes_recorded : 0;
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
    delete input;
    return 0;
}

}  // namespace kelvra::platform
