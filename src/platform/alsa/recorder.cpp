#include "recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <new>

#include "../platform.h"
#include "../posix/regular_files.h"
#include "../system.h"

namespace kelvra::platform::alsa {
namespace {
// The largest take a WAV header can describe.
constexpr uint64_t max_take_bytes = UINT32_MAX - 36;
}  // namespace

std::unique_ptr<Recorder> Recorder::open(const char* format_file) {
    std::FILE* file = open_regular_file(format_file);
    if (!file) return nullptr;
    PcmFormat f;
    const bool readable = read_recording_format(file, &f);
    std::fclose(file);
    if (!readable) return nullptr;
    std::unique_ptr<Recorder> recorder(new (std::nothrow) Recorder(f));
    if (!recorder) return nullptr;
    // The callback holds the take, not the recorder, so a late block still finds valid memory.
    std::shared_ptr<Take> take = recorder->take_;
    recorder->capture_ = open_capture(f.bits, f.channels, f.rate,
                                      [take](const uint8_t* bytes, std::size_t size) { return take->add(bytes, size); });
    if (!recorder->capture_) return nullptr;
    return recorder;
}

Recorder::Recorder(const PcmFormat& format) : format_(format) {}

Recorder::~Recorder() {
    stop();
    close_capture(capture_);
}

// Clamping `ms` first keeps the product within 64 bits. Division rounds down to whole frames: 1500
// ms at 8000 Hz gives 12000.
uint64_t Recorder::bytes_for(uint64_t ms) const {
    const uint64_t frames = std::min<uint64_t>(ms, max_take_bytes) * format_.rate / 1000;
    return std::min<uint64_t>(frames * format_.frame_bytes(), max_take_bytes);
}

bool Recorder::Take::add(const uint8_t* block, std::size_t size) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!recording) return false;
    // Cannot wrap: `record` sets `limit` no lower than the size it cuts the take to.
    const std::size_t wanted = static_cast<std::size_t>(std::min<uint64_t>(size, limit - bytes.size()));
    bytes.insert(bytes.end(), block, block + wanted);
    return bytes.size() < limit;
}

Recorder::Start Recorder::record(uint64_t from_ms, uint64_t length_ms) {
    stop();
    {
        std::lock_guard<std::mutex> lock(take_->mutex);
        const uint64_t from = bytes_for(from_ms);
        // A start exactly at the end is allowed and appends.
        if (from > take_->bytes.size()) return Start::past_the_end;
        take_->bytes.resize(static_cast<std::size_t>(from));
        take_->limit = std::min<uint64_t>(from + bytes_for(length_ms), max_take_bytes);
        take_->recording = true;
    }
    if (start_capture(capture_)) return Start::recording;
    stop();
    return Start::device_failed;
}

// Clears the flag first, so `add` refuses further blocks, and releases the mutex before the device
// call because `add` needs it too.
void Recorder::stop() {
    {
        std::lock_guard<std::mutex> lock(take_->mutex);
        take_->recording = false;
    }
    stop_capture(capture_);
}

bool Recorder::recording() const {
    std::lock_guard<std::mutex> lock(take_->mutex);
    return take_->recording && take_->bytes.size() < take_->limit;
}

uint64_t Recorder::position_ms() const {
    std::lock_guard<std::mutex> lock(take_->mutex);
    const uint64_t frames = take_->bytes.size() / format_.frame_bytes();
    return (frames * 1000 + format_.rate - 1) / format_.rate;
}

bool Recorder::save(const char* path) {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(take_->mutex);
        if (take_->bytes.empty()) return false;
        bytes = wav_header(format_, static_cast<uint32_t>(take_->bytes.size()));
        bytes.insert(bytes.end(), take_->bytes.begin(), take_->bytes.end());
    }
    // Opened with no lock held: the open may take as long as the file system does.
    std::FILE* file = posix::create_regular_through_links_at(AT_FDCWD, path, 0666);
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace kelvra::platform::alsa

// The recorder operations of the platform layer, on the recorder above.
namespace kelvra::platform {

struct Recorder {
    std::unique_ptr<alsa::Recorder> device;
};

namespace {

// Error results, numbered like the command-interface errors they stand for.
constexpr int error_no_device = 263;
constexpr int error_out_of_memory = 264;
constexpr int error_file_not_found = 275;
constexpr int error_out_of_range = 282;
constexpr int error_cannot_write = 356;
constexpr int error_alias_in_use = 345;

// One recorder at a time, as the command interface has one alias: the
// process that holds it, 0 for none. A child forked while its parent held
// it finds the parent's number and takes it over: the recorder it names is
// the parent's, with no thread here to use it.
std::atomic<pid_t> holder{0};

bool take_the_recorder() {
    const pid_t self = getpid();
    pid_t seen = holder.load();
    while (seen != self)
        if (holder.compare_exchange_weak(seen, self)) return true;
    return false;
}

}  // namespace

int recorder_open(Recorder** recorder, const char* format_path) {
    if (!take_the_recorder()) return error_alias_in_use;
    std::FILE* probe = open_regular_file(format_path);
    int error = probe ? error_no_device : error_file_not_found;
    if (probe) std::fclose(probe);
    try {
        auto device = probe ? alsa::Recorder::open(format_path) : nullptr;
        if (device) {
            *recorder = new Recorder{std::move(device)};
            return 0;
        }
    } catch (...) {
        error = error_out_of_memory;
    }
    holder = 0;
    return error;
}

int recorder_record(Recorder* recorder, uint32_t length_ms) {
    try {
        switch (recorder->device->record(0, length_ms)) {
            case alsa::Recorder::Start::recording: return 0;
            case alsa::Recorder::Start::past_the_end: return error_out_of_range;
            case alsa::Recorder::Start::device_failed: break;
        }
        return error_no_device;
    } catch (...) {
        return error_out_of_memory;
    }
}

int recorder_stop(Recorder* recorder) {
    recorder->device->stop();
    return 0;
}

int recorder_mode(Recorder* recorder, bool* recording) {
    *recording = recorder->device->recording();
    return 0;
}

int recorder_position(Recorder* recorder, uint64_t* position_ms) {
    *position_ms = recorder->device->position_ms();
    return 0;
}

int recorder_save(Recorder* recorder, const char* path) {
    try {
        recorder->device->stop();
        return recorder->device->save(path) ? 0 : error_cannot_write;
    } catch (...) {
        return error_out_of_memory;
    }
}

int recorder_close(Recorder* recorder) {
    delete recorder;
    holder = 0;
    return 0;
}

}  // namespace kelvra::platform
