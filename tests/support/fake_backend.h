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
    // As the Windows player does: the file of the sound that plays is held
    // open without delete sharing until the sound is stopped or replaced.
    bool player_holds_its_file = false;
    std::string playing_path;  // the file of the current sound, empty when stopped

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

    // Recorder: results of each step. The mode replies ("recording" or
    // anything else) are given in turn, the last one for every later query;
    // without them the recorder cannot tell its mode, and without a position
    // reply its position.
    int recorder_open_result = 0, recorder_record_result = 0, recorder_save_result = 0;
    std::vector<std::string> mode_replies;
    std::string position_reply;
    // "open <path>", "record <ms>", "stop", "mode", "position", "save <path>", "close"
    std::vector<std::string> recorder_calls;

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
    // A private file another program holds open without sharing: it can be
    // neither deleted nor replaced. Empty for none.
    std::string held_private_name;
    // A file outside the private folder that cannot be written (held open
    // without write sharing by the device that read it). Empty for none.
    std::string held_regular_path;
};

State& state();
void reset();

}  // namespace kelvra::platform::fake
