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
constexpr unsigned reply_size = 80;

// The path travels inside a quoted command argument: a quote in it would end
// the argument and let the rest of the path speak as command text.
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

// How long the device may take to come to rest after "stop", asked every step.
constexpr uint32_t settle_bound_ms = 3000;
constexpr uint32_t settle_step_ms = 10;

// What the device reports for `item` ("mode", "position"), or an empty reply
// when it reports nothing (an interface without the status command).
bool query_status(const char* item, char (&reply)[reply_size]) {
    char command[32];
    std::snprintf(command, sizeof command, "status capture %s", item);
    reply[0] = '\0';
    return platform::send_command(command, reply, reply_size) == 0;
}

// The recording runs in the background: each command takes effect before the
// next is sent, so the take is whole and at rest before it is saved, and the
// device has let go of everything before it is closed.
// False when the device still records after the bound.
bool wait_until_stopped() {
    char mode[reply_size];
    for (uint32_t waited = 0;; waited += settle_step_ms) {
        if (!query_status("mode", mode) || std::strcmp(mode, "recording") != 0) return true;
        if (waited >= settle_bound_ms) return false;
        platform::sleep_ms(settle_step_ms);
    }
}

// False only when the device says the take holds nothing: its position,
// where the recording has got to, is still at the start.
bool take_has_samples() {
    char position[reply_size];
    return !query_status("position", position) || std::strcmp(position, "0") != 0;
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
    if (!is_safe_save_path(filename)) return 0;
    // Composed first: nothing may fail between opening the alias and closing
    // it. Fits: the path was measured against the buffer's room above.
    char save[platform::path_capacity + 16];
    std::snprintf(save, sizeof save, "save capture \"%s\"", filename);
    // The device takes its recording format from this header-only file.
    if (!write_working_header(rate, length)) return 0;

    char reply[reply_size] = {};
    if (platform::send_command("open temp.wav alias capture", reply, reply_size) != 0) return 0;
    // A recording that never started (no input device) has no take to save.
    bool recorded = platform::send_command("record capture from 0 to 60000", reply, reply_size) == 0;
    if (recorded) {
        platform::sleep_ms(file_wait_ms(rate, length));
        platform::send_command("stop capture", nullptr, 0);
        // A take still running, an empty one, or one that could not be saved
        // is not reported as recorded.
        recorded = wait_until_stopped() && take_has_samples() && platform::send_command(save, nullptr, 0) == 0;
    }
    platform::send_command("close capture", nullptr, 0);
    return recorded ? 1 : 0;
}

}  // namespace kelvra::capture
