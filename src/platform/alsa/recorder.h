#pragma once
// A recording device behind a command alias: captures from ALSA's "default"
// input in the format of a WAV file and saves the take as a WAV file.
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "capture_stream.h"
#include "wav_file_format.h"

namespace kelvra::platform::alsa {

class Recorder {
public:
    // Null when the file has no usable format or the device does not open for it.
    static std::unique_ptr<Recorder> open(const char* format_file);
    Recorder(snd_pcm_t* pcm, const PcmFormat& format);

    enum class Start { recording, past_the_end, device_failed };
    // Records in the background from `from_ms` into the take, replacing what
    // lay beyond, for `length_ms`.
    Start record(uint64_t from_ms, uint64_t length_ms);
    void stop() { stream_.stop(); }
    // Writes the take as a PCM WAV file in the recording format.
    bool save(const char* path);

private:
    uint64_t bytes_for(uint64_t ms) const;
    bool take(const uint8_t* bytes, std::size_t size);

    const PcmFormat format_;
    std::mutex mutex_;  // guards the take, which the capture thread fills
    std::vector<uint8_t> take_;
    uint64_t take_limit_ = 0;
    CaptureStream stream_;  // last: stopped before the take goes away
};

}  // namespace kelvra::platform::alsa
