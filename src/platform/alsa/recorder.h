#pragma once
// The recorder of file capture: captures from ALSA's "default" input in the
// format of a WAV file and saves the take as a WAV file.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "capture_worker.h"
#include "wav_file_format.h"

namespace kelvra::platform::alsa {

class Recorder {
public:
    // Null when the file has no usable format or the device does not open for it.
    static std::unique_ptr<Recorder> open(const char* format_file);
    explicit Recorder(const PcmFormat& format);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    enum class Start { recording, past_the_end, device_failed };
    // Records in the background from `from_ms` into the take, replacing what
    // lay beyond, for `length_ms`.
    Start record(uint64_t from_ms, uint64_t length_ms);
    // Ends the recording: no frame enters the take after it.
    void stop();
    // Whether frames may still enter the take.
    bool recording() const;
    // How far the take has got, in milliseconds rounded up: 0 only when empty.
    uint64_t position_ms() const;
    // Writes the take as a PCM WAV file in the recording format; false when
    // nothing was recorded, or the file cannot be written. Only a regular file
    // is written, a link followed to one: a FIFO or device at `path` is
    // refused at once, never waited on.
    bool save(const char* path);

private:
    // What was recorded. Shared with the capture worker, which may hand it a
    // block after the recorder is gone.
    struct Take {
        std::mutex mutex;
        std::vector<uint8_t> bytes;
        uint64_t limit = 0;
        bool recording = false;
        bool add(const uint8_t* block, std::size_t size);
    };

    uint64_t bytes_for(uint64_t ms) const;

    const PcmFormat format_;
    const std::shared_ptr<Take> take_ = std::make_shared<Take>();
    Capture capture_;
};

}  // namespace kelvra::platform::alsa
