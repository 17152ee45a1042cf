/* kelvra: WAV files, playback, capture and test signals as arrays of signed
   16-bit samples.

   Ten plain functions. Hosts bind them by these exact names, spelling
   included (`playstero`, `Recordflie`). Arguments are trusted: every array
   must hold the counts given, and paths are NUL-terminated 8-bit strings in
   the system's ANSI code page. Nothing is printed, logged or thrown. */
#ifndef KELVRA_H
#define KELVRA_H

#include <stdint.h>

#if defined(_WIN32)
#  define KELVRA_CALL __stdcall
#  if defined(KELVRA_BUILDING)
#    define KELVRA_API __declspec(dllexport)
#  else
#    define KELVRA_API __declspec(dllimport)
#  endif
#else
#  define KELVRA_CALL
#  define KELVRA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Reads a PCM WAV file (8 or 16 bits) into `left` and, for stereo, `right`,
   at most `maxframes` frames each; reports channels, rate and frames stored.
   Returns 1 when read, -1 when the file cannot be opened or is not PCM WAV. */
KELVRA_API int32_t KELVRA_CALL openwav(const char* filename, int32_t* channels, int32_t* samplerate,
                                       int32_t* frames, int32_t maxframes, int16_t* left,
                                       int16_t* right);

/* Writes `frames` frames (1 or 2 channels) as 16-bit PCM behind the 44-byte
   header. Returns 1 when written, 0 when the file cannot be written. */
KELVRA_API int32_t KELVRA_CALL savewav16(const char* filename, int32_t channels, int32_t samplerate,
                                         int32_t frames, const int16_t* left, const int16_t* right);

/* Stops whatever sound plays. Returns the platform's result for the stop. */
KELVRA_API int32_t KELVRA_CALL stopplay(void);

/* Plays a WAV file in the background: `mode` 1 once, any other value looping.
   Returns non-zero when the platform accepted the request. */
KELVRA_API int32_t KELVRA_CALL Playfile(const char* filename, int32_t mode);

/* Plays `frames` samples of `left` through a temporary WAV file.
   Returns the status of its last step: 0 or -1, or Playfile's result. */
KELVRA_API int32_t KELVRA_CALL playmono(int32_t mode, int32_t samplerate, int32_t frames,
                                        const int16_t* left);

/* Plays `left` and `right` as stereo through a temporary WAV file.
   Returns the status of its last step: 0 or -1, or Playfile's result. */
KELVRA_API int32_t KELVRA_CALL playstero(int32_t mode, int32_t samplerate, int32_t frames,
                                         const int16_t* left, const int16_t* right);

/* Captures 2048 mono samples from the default input and returns `count` of
   them after the first 512. Returns 0 when captured; 3 open failed,
   4 prepare failed, 5 queueing failed, 6 start failed. */
KELVRA_API int32_t KELVRA_CALL recording(int32_t samplerate, int32_t count, int16_t* buffer);

/* Fills `buffer` with `count` samples of a sine tone; `phase` in degrees. */
KELVRA_API void KELVRA_CALL sinewave(int32_t samplerate, int32_t count, int16_t* buffer,
                                     double frequency, double amplitude, double phase);

/* Fills `buffer` with `count` samples of test signal `kind`: 0 noise, 1 sine,
   2 square, 3 triangle, 4 product of sines, 5 linear sweep, 6 log sweep.
   `params` holds two floats whose meaning depends on the kind. */
KELVRA_API void KELVRA_CALL data(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                                 const float* params, int16_t* buffer);

/* Records mono 16-bit sound from the default input into a WAV file.
   Returns 1 when the capture ran, 0 when it failed to start. */
KELVRA_API int32_t KELVRA_CALL Recordflie(const char* filename, int32_t samplerate, int32_t samples);

#ifdef __cplusplus
}
#endif

#endif /* KELVRA_H */
