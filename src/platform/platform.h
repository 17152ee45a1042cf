#pragma once
// The multimedia operations the library plays and captures through. Each
// backend (one folder under src/platform/, chosen by the build: alsa/ on
// Linux, winmm/ on Windows) meets what the declarations below promise;
// playback and capture rely on nothing more. The kernel and file services
// are in system.h.
#include <cstdint>

namespace kelvra::platform {

// --- Sound player -----------------------------------------------------------

// Starts the WAV file playing in the background and returns at once; with
// `loop` it repeats until stopped or replaced. A new request replaces the
// current sound; a null path stops it. Non-zero when the request was accepted.
int play_sound(const char* path, bool loop);

struct PrivateFolder;  // system.h

// As play_sound, for the file `name` in the private folder, which is opened
// through the folder and never through a link.
int play_private_sound(PrivateFolder* folder, const char* name, bool loop);

// Stops the current sound and returns at once, waiting for nothing: the
// library's exported front is being unloaded, while the player, which lives
// on, lets the device go on its worker. (Linux, where the front and the
// player are separate libraries.)
void stop_sound_for_unload();

// --- Wave input ---------------------------------------------------------------

// The format asked of the input device: PCM, as laid out in a WAV header.
struct WaveFormat {
    uint16_t format_tag;
    uint16_t channels;
    uint32_t samples_per_second;
    uint32_t average_bytes_per_second;
    uint16_t block_align;
    uint16_t bits_per_sample;
    uint16_t extra_size;
};

// A buffer queued for capture. The device fills `data` in order, from the
// start, with little-endian samples.
struct WaveBuffer {
    char* data;
    uint32_t length;
    uint32_t bytes_recorded;
    uint32_t flags;
};

constexpr uint32_t wave_buffer_done = 0x1;
constexpr uint32_t wave_buffer_prepared = 0x2;
constexpr uint32_t wave_header_size = 32;

struct WaveInput;

// Each returns 0 on success or a non-zero error, like the call it stands for.
// Opens the default input device for the format.
int wave_input_open(WaveInput** input, const WaveFormat& format);
// Prepares the buffer; afterwards its flags are exactly wave_buffer_prepared.
int wave_input_prepare(WaveInput* input, WaveBuffer* buffer, uint32_t header_size);
// Queues the prepared buffer.
int wave_input_add_buffer(WaveInput* input, WaveBuffer* buffer, uint32_t header_size);
// Starts filling the queued buffer.
int wave_input_start(WaveInput* input);
// How many bytes of the buffer the device has handed back so far.
uint32_t wave_input_bytes_delivered(WaveInput* input, WaveBuffer* buffer);
// Ends capture; the buffer keeps what was recorded.
int wave_input_stop(WaveInput* input);
// Hands a queued buffer back to the caller, filled or not.
int wave_input_reset(WaveInput* input);
// Releases the device and everything it held; `input` is gone afterwards.
int wave_input_close(WaveInput* input);

// --- Recorder -------------------------------------------------------------------

// A recording device: it records from the default input in the format of a
// WAV file, in the background, and saves what it recorded as a WAV file in
// that format. A process has one: a second open fails while it is open.
struct Recorder;

// Each returns 0 on success or a non-zero error, like the command it stands for.
// Opens the recorder in the format of the WAV file at `format_path`.
int recorder_open(Recorder** recorder, const char* format_path);
// Starts recording from the start of the take, in the background, for at
// most `length_ms`; returns at once.
int recorder_record(Recorder* recorder, uint32_t length_ms);
// Ends the recording; the device may take a moment to come to rest.
int recorder_stop(Recorder* recorder);
// Whether the device still records. Non-zero when it cannot tell.
int recorder_mode(Recorder* recorder, bool* recording);
// How far the take has got, in milliseconds: 0 only when it holds nothing.
// Non-zero when the device cannot tell.
int recorder_position(Recorder* recorder, uint64_t* position_ms);
// Writes the take as a WAV file at `path`, which holds no '"' and leaves
// path_capacity room to spare.
int recorder_save(Recorder* recorder, const char* path);
// Releases the device and everything it held; `recorder` is gone afterwards.
int recorder_close(Recorder* recorder);

}  // namespace kelvra::platform
