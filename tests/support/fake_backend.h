#pragma once
// A scripted backend for tests: records every call, returns the results a
// test sets, and keeps a fake clock so waits cost no time.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/system.h"

namespace kelvra::platform::fake {

constexpr uint64_t never = UINT64_MAX;

struct PlayRequest {
    std::string path;  // empty for a stop request
    bool loop;
    std::vector<uint8_t> file_bytes;  // the file as it was when the request came
};

struct State {
    // Sound player
    int play_result = 1;
    std::vector<PlayRequest> play_requests;

    // Wave input: results of each step, and the device's behaviour
    int open_result = 0, prepare_result = 0, add_result = 0, start_result = 0;
    uint32_t flags_after_prepare = wave_buffer_prepared;
    // Fake milliseconds after start at which the device hands back the
    // buffer filled with `input_samples`; `never` keeps it.
    uint64_t delivery_after_ms = 0;
    // How many bytes of the buffer the device records before it stops
    // delivering, as an input whose server dies does; at most its length.
    uint32_t recorded_bytes = UINT32_MAX;
    std::vector<int16_t> input_samples;
    WaveFormat opened_format{};
    WaveBuffer prepared_buffer{};  // the buffer as it was handed to prepare
    std::vector<std::string> wave_calls;  // "open", "prepare", "add", "start", "stop", "reset", "close"
    bool buffer_queued = false;           // true while the device holds the buffer

    // Command strings
    int open_command_result = 0;
    int save_command_result = 0;
    std::vector<std::string> commands;
    std::vector<unsigned> reply_sizes;

    // Kernel
    uint64_t clock_ms = 0;
    std::vector<uint32_t> sleeps;
    uint32_t sleep_overrun_ms = 0;  // every sleep lasts this much longer than asked
    std::size_t path_limit = 4095;

    // Every operation of the backend throws, as an allocation that fails would.
    bool operations_throw = false;

    // Private files live here; empty refuses to give a folder.
    std::string private_folder;
    // Private files are created on a full disk: every write to them fails.
    bool private_disk_full = false;
};

State& state();
void reset();

}  // namespace kelvra::platform::fake
