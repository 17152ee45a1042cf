#include "device.h"

#include "device_lock.h"

namespace kelvra::platform::alsa {
namespace {

// A player of files wants few wake-ups, not a short latency: its stops and
// replaces drop what the device holds, however much that is. Half a second
// in four periods wakes the worker eight times a second. Capture keeps a
// tenth of a second, so that its short takes are read as they come.
constexpr unsigned playback_latency_us = 500000;
constexpr unsigned capture_latency_us = 100000;

void drop_message(const char*, int, const char*, int, const char*, ...) {}

// Installs the silent handler and, at exit, puts back the one it replaced, so
// that ALSA's messages from the host's own calls are the host's again.
class QuietErrors {
public:
    QuietErrors() : replaced_(snd_lib_error) { snd_lib_error_set_handler(drop_message); }
    ~QuietErrors() {
        if (snd_lib_error == drop_message)
            snd_lib_error_set_handler(replaced_ == drop_message ? nullptr : replaced_);
    }
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;

private:
    snd_lib_error_handler_t replaced_;
};

// Installed when the library is loaded, before any call can reach ALSA.
QuietErrors quiet;

}  // namespace

snd_pcm_t* open_default_as(snd_pcm_stream_t stream, snd_pcm_format_t format, unsigned channels, uint32_t rate) {
    if (channels < 1 || rate == 0) return nullptr;
    snd_pcm_t* pcm = nullptr;
    if (open_device(&pcm, "default", stream, SND_PCM_NONBLOCK) < 0) return nullptr;
    if (snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                           stream == SND_PCM_STREAM_PLAYBACK ? playback_latency_us : capture_latency_us) < 0) {
        close_device(pcm);
        return nullptr;
    }
    return pcm;
}

snd_pcm_t* open_default(snd_pcm_stream_t stream, uint16_t bits, uint16_t channels, uint32_t rate) {
    if ((bits != 8 && bits != 16) || channels < 1 || channels > 2) return nullptr;
    return open_default_as(stream, bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE, channels, rate);
}

}  // namespace kelvra::platform::alsa
