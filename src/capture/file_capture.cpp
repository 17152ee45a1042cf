#include <array>
#include <cstdio>
#include <cstring>

#include "../platform/platform.h"
#include "../platform/system.h"
#include "../wavfile/wav_header.h"
#include "capture.h"

namespace kelvra::capture {
namespace {

constexpr const char* working_file = "temp.wav";
// Where the recording would end by itself: later than the longest wait.
constexpr uint32_t record_end_ms = 60000;

// The path travels inside a quoted command argument on Windows: a quote in it
// would end the argument and let the rest of the path speak as command text.
// It is refused everywhere, so that a path means the same on every system.
bool is_safe_save_path(const char* filename) {
    const std::size_t length = std::strlen(filename);
    return std::strchr(filename, '"') == nullptr && length <= platform::max_path_length() &&
           length < platform::path_capacity;
}

// Whether the working file holds exactly `header` and nothing more.
bool holds_exactly(const std::array<uint8_t, wav::header_size>& header) {
    std::FILE* file = platform::open_regular_file(working_file);
    if (!file) return false;
    uint8_t found[wav::header_size + 1];
    const std::size_t got = std::fread(found, 1, sizeof found, file);
    std::fclose(file);
    return got == header.size() && std::memcmp(found, header.data(), got) == 0;
}

// A link or anything but a plain file at the working file's name is left
// alone: the call fails with nothing written. A working file the device
// still holds from the last take (Wine's driver keeps it open until the
// process ends) does, when it already says what this call would write.
bool write_working_header(int32_t samplerate, int32_t samples) {
    const auto header = wav::make_header(1, samplerate, 2u * static_cast<uint32_t>(samples));
    std::FILE* file = platform::create_regular_file(working_file);
    if (!file) return holds_exactly(header);
    const bool written = std::fwrite(header.data(), 1, header.size(), file) == header.size();
    return std::fclose(file) == 0 && written;
}

// How long the device may take to come to rest after the stop, asked every step.
constexpr uint32_t settle_bound_ms = 3000;
constexpr uint32_t settle_step_ms = 10;

// The recording runs in the background: each step takes effect before the
// next, so the take is whole and at rest before it is saved, and the device
// has let go of everything before it is closed. A device that cannot tell
// its mode is taken to be at rest. False when it still records after the bound.
bool wait_until_stopped(platform::Recorder* recorder) {
    for (uint32_t waited = 0;; waited += settle_step_ms) {
        bool recording = false;
        if (platform::recorder_mode(recorder, &recording) != 0 || !recording) return true;
        if (waited >= settle_bound_ms) return false;
        platform::sleep_ms(settle_step_ms);
    }
}

// False only when the device says the take holds nothing: its position,
// where the recording has got to, is still at the start.
bool take_has_samples(platform::Recorder* recorder) {
    uint64_t position_ms = 0;
    return platform::recorder_position(recorder, &position_ms) != 0 || position_ms != 0;
}

}  // namespace

int32_t clamp_file_rate(int32_t samplerate) {
    return samplerate < 5000 || samplerate > 44100 ? 11025 : samplerate;
}

int32_t clamp_file_samples(int32_t samples) { return samples < 512 || samples > 64535 ? 512 : samples; }

uint32_t file_wait_ms(int32_t samplerate, int32_t samples) {
    // The rounded reciprocal can leave a whole product just short, truncating one lower.
    const double length_ms = (1.0 / samplerate) * samples * 1000;
    return 2000u + static_cast<uint32_t>(length_ms);
}

int32_t record_file(const char* filename, int32_t samplerate, int32_t samples) {
    const int32_t rate = clamp_file_rate(samplerate);
    const int32_t length = clamp_file_samples(samples);
    // Checked first: nothing may fail between opening the device and closing it.
    if (!is_safe_save_path(filename)) return 0;
    // The device takes its recording format from this header-only file.
    if (!write_working_header(rate, length)) return 0;

    platform::Recorder* recorder = nullptr;
    if (platform::recorder_open(&recorder, working_file) != 0) return 0;
    // A recording that never started (no input device) has no take to save.
    bool recorded = platform::recorder_record(recorder, record_end_ms) == 0;
    if (recorded) {
        platform::sleep_ms(file_wait_ms(rate, length));
        platform::recorder_stop(recorder);
        // A take still running, an empty one, or one that could not be saved
        // is not reported as recorded.
        recorded = wait_until_stopped(recorder) && take_has_samples(recorder) &&
                   platform::recorder_save(recorder, filename) == 0;
    }
    platform::recorder_close(recorder);
    return recorded ? 1 : 0;
}

}  // namespace kelvra::capture
