/* kelvra: WAV files, playback, capture and test signals as arrays of signed
   16-bit samples.

   Ten plain functions. Hosts bind them by these exact names, spelling
   included (`playstero`, `Recordflie`). Arguments are trusted: every array
   must hold the counts given, and paths are NUL-terminated 8-bit strings in
   the system's ANSI code page. Nothing is printed, logged or thrown. Every
   function may be called from any thread.

   The signals of `sinewave` and `data` are exact: each sample is the
   correctly rounded result of its double-precision formula (the sine, 10^x
   and log10 in it are the library's own, correctly rounded), truncated to
   16 bits, so every build gives the same samples on every CPU. */
#ifndef KELVRA_H
#define KELVRA_H

#include <stdint.h>

/* The version of this header, the same as the library's (kelvra.pc, the
   CMake package, the Python package's __version__). The functions never
   change between versions; the macros let a host say what it was built with. */
#define KELVRA_VERSION_MAJOR 0
#define KELVRA_VERSION_MINOR 2
#define KELVRA_VERSION_PATCH 0
#define KELVRA_VERSION_STRING "0.2.0"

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

/* Reads an integer PCM WAV file (RIFF or RF64, any width up to 32 bits) into
   `left` and, for stereo, `right`, at most `maxframes` frames each; reports
   channels, rate and frames stored. 8-bit samples are stored as byte - 128
   (-128..127, not scaled: multiply by 256 for the 16-bit range), wider ones
   keep their top 16 bits; with more than two channels `left`
   receives the first. Returns 1 when read, -1 when the file cannot be opened
   or is not integer PCM WAV (float, A-law, mu-law, compressed). Integer
   PCM wider than 32 bits returns 1 with no sample stored. */
KELVRA_API int32_t KELVRA_CALL openwav(const char* filename, int32_t* channels, int32_t* samplerate,
                                       int32_t* frames, int32_t maxframes, int16_t* left,
                                       int16_t* right);

/* Writes `frames` frames (1 or 2 channels) as 16-bit PCM behind the 44-byte
   header. Returns 1 when written, 0 when the file cannot be written whole. */
KELVRA_API int32_t KELVRA_CALL savewav16(const char* filename, int32_t channels, int32_t samplerate,
                                         int32_t frames, const int16_t* left, const int16_t* right);

/* Stops whatever sound plays. Returns the platform's result for the stop. */
KELVRA_API int32_t KELVRA_CALL stopplay(void);

/* Plays a WAV file in the background: `mode` 1 once, any other value looping.
   One sound at a time: it replaces the one playing. The sound ends with the
   process, so a host stays alive while it plays. Returns non-zero when the
   platform accepted the request, 0 when not. */
KELVRA_API int32_t KELVRA_CALL Playfile(const char* filename, int32_t mode);

/* Plays `frames` samples of `left` through one of two temporary WAV files,
   used in turn. Returns the status of its last step: -1 or 0 (the other
   file was absent or deleted) or Playfile's result, so calls that all sound
   return -1, 1, 0, 1, 0 ...; 0 with nothing played when the temporary file
   cannot be written whole. */
KELVRA_API int32_t KELVRA_CALL playmono(int32_t mode, int32_t samplerate, int32_t frames,
                                        const int16_t* left);

/* Plays `left` and `right` as stereo, as playmono does; the same statuses. */
KELVRA_API int32_t KELVRA_CALL playstero(int32_t mode, int32_t samplerate, int32_t frames,
                                         const int16_t* left, const int16_t* right);

/* Captures 2048 mono samples from the default input and returns `count` of
   them after the first 512 (at most 1536 captured; places past them hold 0).
   Blocks for the capture: 2048000 / `samplerate` ms, then until the samples
   arrive, at most 2 s more. Returns 0 when captured; 3 open failed, 4 prepare
   failed, 5 queueing failed, 6 start failed or the input stopped delivering
   before the samples returned arrived (`buffer` is then left as it was). */
KELVRA_API int32_t KELVRA_CALL recording(int32_t samplerate, int32_t count, int16_t* buffer);

/* Fills `buffer` with `count` samples of a sine tone; `phase` in degrees. */
KELVRA_API void KELVRA_CALL sinewave(int32_t samplerate, int32_t count, int16_t* buffer,
                                     double frequency, double amplitude, double phase);

/* Fills `buffer` with `count` samples of test signal `kind`, peak `amplitude`:
   0 noise (no params; the library's generator, one per thread), 1 sine
   (params: frequency, phase in degrees), 2 square and 3 triangle (frequency),
   4 product of sines (two frequencies), 5 linear and 6 logarithmic sweep
   (start and end frequency). Any other kind writes nothing.
   The linear sweep runs from the start to the end frequency. The
   logarithmic one does not: f rises geometrically from start to end and
   the phase is 2 pi t f / 6, so it sounds from start / 6 up to
   end * (1 + ln(end / start)) / 6 (100 and 4000 give about 17 to 3100 Hz).
   Its arithmetic is kept bit for bit; for exactly the frequencies asked,
   use the linear sweep. */
KELVRA_API void KELVRA_CALL data(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                                 const float* params, int16_t* buffer);

/* Records mono 16-bit sound from the default input into a WAV file, through
   a header-only "temp.wav" in the current directory. `samplerate` outside
   5000-44100 becomes 11025, `samples` outside 512-64535 becomes 512. Blocks
   for 2000 ms plus `samples` / `samplerate` s; the file holds the sound that
   arrived in that time, not `samples` alone. Returns 1 when the capture ran
   and was saved, 0 when it failed to start or could not be saved. */
KELVRA_API int32_t KELVRA_CALL Recordflie(const char* filename, int32_t samplerate, int32_t samples);

#ifdef __cplusplus
}
#endif

#endif /* KELVRA_H */
