// The exported interface. Each function forwards to its subsystem; the
// arguments are trusted, and only what a function itself clamps is checked.
// Each runs guarded (guarded_call.h): no exception crosses into the host.
#include "kelvra.h"

#include "../capture/capture.h"
#include "../playback/playback.h"
#include "../synth/synth.h"
#include "../wavfile/wavfile.h"
#include "failure_statuses.h"
#include "guarded_call.h"

using kelvra::boundary::guarded;
namespace failure = kelvra::boundary::failure;

extern "C" {

KELVRA_API int32_t KELVRA_CALL openwav(const char* filename, int32_t* channels, int32_t* samplerate,
                                       int32_t* frames, int32_t maxframes, int16_t* left,
                                       int16_t* right) {
    return guarded(failure::openwav, [&] {
        return kelvra::wav::read_file(filename, channels, samplerate, frames, maxframes, left, right);
    });
}

KELVRA_API int32_t KELVRA_CALL savewav16(const char* filename, int32_t channels, int32_t samplerate,
                                         int32_t frames, const int16_t* left, const int16_t* right) {
    return guarded(failure::savewav16, [&] { return kelvra::wav::save_file(filename, channels, samplerate, frames, left, right); });
}

KELVRA_API int32_t KELVRA_CALL stopplay(void) {
    return guarded(failure::stopplay, [] { return kelvra::playback::stop(); });
}

KELVRA_API int32_t KELVRA_CALL Playfile(const char* filename, int32_t mode) {
    return guarded(failure::Playfile, [&] { return kelvra::playback::play_file(filename, mode); });
}

KELVRA_API int32_t KELVRA_CALL playmono(int32_t mode, int32_t samplerate, int32_t frames,
                                        const int16_t* left) {
    // One channel: savewav16 reads only `left`, so it stands in for both.
    return guarded(failure::playmono, [&] { return kelvra::playback::play_buffers(1, mode, samplerate, frames, left, left); });
}

KELVRA_API int32_t KELVRA_CALL playstero(int32_t mode, int32_t samplerate, int32_t frames,
                                         const int16_t* left, const int16_t* right) {
    return guarded(failure::playstero, [&] { return kelvra::playback::play_buffers(2, mode, samplerate, frames, left, right); });
}

KELVRA_API int32_t KELVRA_CALL recording(int32_t samplerate, int32_t count, int16_t* buffer) {
    return guarded(failure::recording, [&] { return kelvra::capture::record_buffer(samplerate, count, buffer); });
}

KELVRA_API void KELVRA_CALL sinewave(int32_t samplerate, int32_t count, int16_t* buffer,
                                     double frequency, double amplitude, double phase) {
    guarded([&] { kelvra::synth::sine_tone(samplerate, count, buffer, frequency, amplitude, phase); });
}

KELVRA_API void KELVRA_CALL data(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                                 const float* params, int16_t* buffer) {
    guarded([&] { kelvra::synth::test_signal(kind, count, samplerate, amplitude, params, buffer); });
}

KELVRA_API int32_t KELVRA_CALL Recordflie(const char* filename, int32_t samplerate, int32_t samples) {
    return guarded(failure::Recordflie, [&] { return kelvra::capture::record_file(filename, samplerate, samples); });
}

}  // extern "C"
