#include "device.h"

#include "device_lock.h"

namespace kelvra::platform::alsa {
namespace {

// A player of files wants few wake-ups, not a short latency: a stop or a
// replace drops what the device holds, however much that is, and a sound is
// heard as soon as its first frames are written. Two seconds in two periods
// wake the worker once a second, and the PulseAudio plugin's thread no more
// often, since the server asks for a period at a time: half a second in
// four, as aplay takes, cost the host four times the wake-ups. PipeWire's
// graph wakes its plugin's thread every quantum whatever the period, so
// there only the worker's share falls.
constexpr unsigned playback_buffer_us = 2000000;
constexpr unsigned playback_periods = 2;
// ALSA's file device, and a device that takes none of that, keep half a
// second in four periods: a file device dropped while its file has not taken
// all it was given (a FIFO no one reads) fails an assertion in ALSA, ending
// the host, once its buffer is longer.
constexpr unsigned plain_latency_us = 500000;
// Capture keeps a tenth of a second, so that its short takes are read as they come.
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

// Sets `pcm` up as the player wants it: the buffer and periods above, the
// device started once its buffer is full, the worker woken a period at a
// time, and ALSA converting a rate the device lacks. False when the device
// takes none of that; a device that cannot make periods that long gets the
// nearest it can.
bool set_player_params(snd_pcm_t* pcm, snd_pcm_format_t format, unsigned channels, uint32_t rate) {
    snd_pcm_hw_params_t* hw = nullptr;
    snd_pcm_hw_params_alloca(&hw);
    unsigned buffer_us = playback_buffer_us, period_us = playback_buffer_us / playback_periods;
    if (snd_pcm_hw_params_any(pcm, hw) < 0 || snd_pcm_hw_params_set_rate_resample(pcm, hw, 1) < 0 ||
        snd_pcm_hw_params_set_access(pcm, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm, hw, format) < 0 || snd_pcm_hw_params_set_channels(pcm, hw, channels) < 0 ||
        snd_pcm_hw_params_set_rate(pcm, hw, rate, 0) < 0 ||
        snd_pcm_hw_params_set_buffer_time_near(pcm, hw, &buffer_us, nullptr) < 0 ||
        snd_pcm_hw_params_set_period_time_near(pcm, hw, &period_us, nullptr) < 0 || snd_pcm_hw_params(pcm, hw) < 0)
        return false;
    snd_pcm_uframes_t buffer = 0, period = 0;
    snd_pcm_sw_params_t* sw = nullptr;
    snd_pcm_sw_params_alloca(&sw);
    return snd_pcm_get_params(pcm, &buffer, &period) >= 0 && period > 0 && snd_pcm_sw_params_current(pcm, sw) >= 0 &&
           snd_pcm_sw_params_set_start_threshold(pcm, sw, buffer / period * period) >= 0 &&
           snd_pcm_sw_params_set_avail_min(pcm, sw, period) >= 0 && snd_pcm_sw_params(pcm, sw) >= 0;
}

}  // namespace

snd_pcm_t* open_default_as(snd_pcm_stream_t stream, snd_pcm_format_t format, unsigned channels, uint32_t rate) {
    if (channels < 1 || rate == 0) return nullptr;
    snd_pcm_t* pcm = nullptr;
    if (open_device(&pcm, "default", stream, SND_PCM_NONBLOCK) < 0) return nullptr;
    const bool player = stream == SND_PCM_STREAM_PLAYBACK && snd_pcm_type(pcm) != SND_PCM_TYPE_FILE;
    if (!(player && set_player_params(pcm, format, channels, rate)) &&
        snd_pcm_set_params(pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, channels, rate, 1,
                           stream == SND_PCM_STREAM_PLAYBACK ? plain_latency_us : capture_latency_us) < 0) {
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
