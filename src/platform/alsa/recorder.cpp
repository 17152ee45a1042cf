/*
 * Keeps one take of PCM audio in memory and shares it, under its mutex, with the capture callback
 * that appends blocks to it. Recording first cuts the take at the start point, then sets a byte
 * limit at which the callback asks for no more. Saving copies the take behind a WAV header and
 * writes it out.
 */
#include "recorder.h"

#include <algorithm>
#include <cstdio>
#include <new>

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

bool Recorder::save(const char* path) {
    std::vector<uint8_t> bytes;
    {
        std::lock_guard<std::mutex> lock(take_->mutex);
        if (take_->bytes.empty()) return false;
        bytes = wav_header(format_, static_cast<uint32_t>(take_->bytes.size()));
        bytes.insert(bytes.end(), take_->bytes.begin(), take_->bytes.end());
    }
    std::FILE* file = std::fopen(path, "wb");
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Closing flushes buffered bytes, so its failure counts as a failed write.
    return std::fclose(file) == 0 && written;
}

}  // namespace kelvra::platform::alsa
