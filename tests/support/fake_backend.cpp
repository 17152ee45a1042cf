#include "fake_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace kelvra::platform {

struct PrivateFolder {
    std::string path;
};

// The buffer stays the caller's and must outlive its delivery, which writes through this pointer.
// An input delivers at most once, as nothing clears `delivered`.
struct WaveInput {
    WaveBuffer* buffer = nullptr;
    uint64_t started_at = 0;
    bool started = false;
    bool delivered = false;
};

namespace fake {

State& state() {
    static State s;
    return s;
}

// Assigns in place, so a reference from state() stays valid and sees the defaults.
void reset() { state() = State{}; }

}  // namespace fake

namespace {

void throw_if_scripted() {
    if (fake::state().operations_throw) throw std::bad_alloc();
}

// A file that cannot be opened gives an empty vector, just like an empty file.
std::vector<uint8_t> read_whole_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The device hands the buffer back once the fake clock passes its delivery time.
void deliver_if_due(WaveInput* input) {
    auto& s = fake::state();
    if (!input->started || input->delivered || !input->buffer) return;
    // Started at 100 with a delivery time of 50, the buffer is due from clock 150 on, not at 149.
    if (s.delivery_after_ms == fake::never || s.clock_ms - input->started_at < s.delivery_after_ms) return;
    WaveBuffer* b = input->buffer;
    const uint32_t recorded = std::min(b->length, s.recorded_bytes);
    // The reported count may exceed the copied one: with a 3200-byte buffer and 100 samples, 200
    // bytes are copied, 3200 are reported, and the rest keeps its old content.
    const std::size_t bytes = std::min<std::size_t>(recorded, s.input_samples.size() * 2);
    std::memcpy(b->data, s.input_samples.data(), bytes);
    b->bytes_recorded = recorded;
    b->flags |= wave_buffer_done;
    input->delivered = true;
    s.buffer_queued = false;
}

}  // namespace

int play_sound(const char* path, bool loop) {
    throw_if_scripted();
    auto& s = fake::state();
    s.play_requests.push_back({path ? path : "", loop, path ? read_whole_file(path) : std::vector<uint8_t>{}});
    s.playing_path = path ? path : "";
    return s.play_result;
}

int play_private_sound(PrivateFolder* folder, const char* name, bool loop) {
    return play_sound((folder->path + "/" + name).c_str(), loop);
}

int wave_input_open(WaveInput** input, const WaveFormat& format) {
    throw_if_scripted();
    auto& s = fake::state();
    s.wave_calls.push_back("open");
    // Recorded before the result is looked at, so a refused open still shows the format asked for.
    s.opened_format = format;
    if (s.open_result != 0) return s.open_result;
    *input = new WaveInput;
    return 0;
}

int wave_input_prepare(WaveInput*, WaveBuffer* buffer, uint32_t header_size) {
    auto& s = fake::state();
    s.wave_calls.push_back("prepare");
    // Copied before the flags change below, so a test sees what the caller passed in.
    s.prepared_buffer = *buffer;
    if (header_size != wave_header_size) return 11;
    if (s.prepare_result == 0) buffer->flags = s.flags_after_prepare;
    return s.prepare_result;
}

int wave_input_add_buffer(WaveInput* input, WaveBuffer* buffer, uint32_t header_size) {
    auto& s = fake::state();
    s.wave_calls.push_back("add");
    if (header_size != wave_header_size) return 11;
    input->buffer = buffer;
    s.buffer_queued = true;
    return s.add_result;
}

int wave_input_start(WaveInput* input) {
    auto& s = fake::state();
    s.wave_calls.push_back("start");
    if (s.start_result != 0) return s.start_result;
    input->started = true;
    input->started_at = s.clock_ms;
    return 0;
}

uint32_t wave_input_bytes_delivered(WaveInput* input, WaveBuffer* buffer) {
    deliver_if_due(input);
    return input->delivered ? buffer->bytes_recorded : 0;
}

int wave_input_stop(WaveInput* input) {
    fake::state().wave_calls.push_back("stop");
    // Must come before `started` is cleared, since a stopped input delivers nothing. A buffer not
    // yet due stays queued until reset.
    deliver_if_due(input);
    input->started = false;
    return 0;
}

int wave_input_reset(WaveInput* input) {
    auto& s = fake::state();
    s.wave_calls.push_back("reset");
    input->started = false;
    s.buffer_queued = false;
    return 0;
}

int wave_input_close(WaveInput* input) {
    fake::state().wave_calls.push_back("close");
    delete input;
    return 0;
}

struct Recorder {};

namespace {

constexpr int unanswered = 261;

void log_recorder_call(const std::string& call) {
    throw_if_scripted();
    fake::state().recorder_calls.push_back(call);
}

}  // namespace

int recorder_open(Recorder** recorder, const char* format_path) {
    log_recorder_call(std::string("open ") + format_path);
    if (fake::state().recorder_open_result != 0) return fake::state().recorder_open_result;
    *recorder = new Recorder;
    return 0;
}

int recorder_record(Recorder*, uint32_t length_ms) {
    log_recorder_call("record " + std::to_string(length_ms));
    return fake::state().recorder_record_result;
}

int recorder_stop(Recorder*) {
    log_recorder_call("stop");
    return 0;
}

int recorder_mode(Recorder*, bool* recording) {
    log_recorder_call("mode");
    auto& replies = fake::state().mode_replies;
    if (replies.empty()) return unanswered;
    *recording = replies.front() == "recording";
    if (replies.size() > 1) replies.erase(replies.begin());
    return 0;
}

int recorder_position(Recorder*, uint64_t* position_ms) {
    log_recorder_call("position");
    const std::string& reply = fake::state().position_reply;
    if (reply.empty()) return unanswered;
    *position_ms = std::stoull(reply);
    return 0;
}

int recorder_save(Recorder*, const char* path) {
    log_recorder_call(std::string("save ") + path);
    return fake::state().recorder_save_result;
}

int recorder_close(Recorder* recorder) {
    delete recorder;
    log_recorder_call("close");
    return 0;
}

void sleep_ms(uint32_t milliseconds) {
    auto& s = fake::state();
    s.sleeps.push_back(milliseconds);
    // Asked for 10 with an overrun of 5, the clock moves 15 while `sleeps` records 10.
    s.clock_ms += milliseconds + s.sleep_overrun_ms;
}

uint64_t monotonic_ms() { return fake::state().clock_ms; }

std::size_t max_path_length() { return fake::state().path_limit; }

std::FILE* open_regular_file(const char* path) { return std::fopen(path, "rb"); }

std::FILE* create_regular_file(const char* path) {
    throw_if_scripted();
    if (fake::state().held_regular_path == path) return nullptr;
    return std::fopen(path, "wb");
}

PrivateFolder* open_private_folder() {
    throw_if_scripted();
    const auto& folder = fake::state().private_folder;
    return folder.empty() ? nullptr : new PrivateFolder{folder};
}

void close_private_folder(PrivateFolder* folder) { delete folder; }

std::FILE* create_private_file(PrivateFolder* folder, const char* name) {
    const std::string path = folder->path + "/" + name;
    if (!fake::state().private_disk_full) return std::fopen(path.c_str(), "wb");
    // The file is made, but what is written to it goes nowhere and fails.
    std::fclose(std::fopen(path.c_str(), "wb"));
    // Writes are buffered by stdio, so a small one may fail only at the flush or close.
    return std::fopen("/dev/full", "wb");
}

std::FILE* open_private_file(PrivateFolder* folder, const char* name) {
    return std::fopen((folder->path + "/" + name).c_str(), "rb");
}

namespace {

// Whether another program, or the player, keeps `name` from being deleted or replaced.
bool is_held(PrivateFolder* folder, const char* name) {
    const auto& s = fake::state();
    return s.held_private_name == name || (s.player_holds_its_file && s.playing_path == folder->path + "/" + name);
}

}  // namespace

int remove_private_file(PrivateFolder* folder, const char* name) {
    if (is_held(folder, name)) return -1;
    return std::remove((folder->path + "/" + name).c_str()) == 0 ? 0 : -1;
}

std::FILE* create_fresh_private_file(PrivateFolder* folder, char (&name)[fresh_name_capacity]) {
    static unsigned count = 0;
    std::snprintf(name, fresh_name_capacity, "fresh-%u.wav", count++);
    return create_private_file(folder, name);
}

int move_private_file(PrivateFolder* folder, const char* from, const char* to) {
    if (is_held(folder, to)) return -1;
    return std::rename((folder->path + "/" + from).c_str(), (folder->path + "/" + to).c_str()) == 0 ? 0 : -1;
}

}  // namespace kelvra::platform
