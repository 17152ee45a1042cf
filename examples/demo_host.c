/* A host program as our users write them: it loads the library at run time,
   binds the ten functions by name and calls each one it can.

   Usage: kelvra_demo LIBRARY [OUTPUT_DIR]

   Writes a WAV file of every test signal into OUTPUT_DIR, reads each back,
   plays a tone and records a short clip. Playback and capture report their
   status only, so the demo passes on a machine without sound. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelvra.h"

#if defined(_WIN32)
#  include <windows.h>
/* Both branches offer the same three helpers, so the rest of the program needs no platform test. A
   null result means failure in either. */
static void* load_library(const char* path) { return (void*)LoadLibraryA(path); }
static void* find_function(void* library, const char* name) {
    return (void*)GetProcAddress((HMODULE)library, name);
}
static void pause_ms(unsigned ms) { Sleep(ms); }
#else
#  include <dlfcn.h>
#  include <time.h>
/* RTLD_NOW resolves the library's undefined functions at once, so a missing dependency fails here
   and not in a later call; RTLD_LOCAL keeps its names out of the global scope. */
static void* load_library(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void* find_function(void* library, const char* name) { return dlsym(library, name); }
static void pause_ms(unsigned ms) {
    /* tv_nsec must stay below one second, hence the split: 1100 ms becomes 1 s and 100000000 ns. */
    struct timespec t = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000L};
    nanosleep(&t, NULL);
}
#endif

/* bind returns an untyped pointer, so the compiler cannot check these types against the library.
   Parameters and calling convention must agree with the exported functions, or the calls pass
   wrong arguments. */
typedef int32_t(KELVRA_CALL* openwav_fn)(const char*, int32_t*, int32_t*, int32_t*, int32_t, int16_t*, int16_t*);
typedef int32_t(KELVRA_CALL* savewav16_fn)(const char*, int32_t, int32_t, int32_t, const int16_t*, const int16_t*);
typedef int32_t(KELVRA_CALL* stopplay_fn)(void);
typedef int32_t(KELVRA_CALL* playfile_fn)(const char*, int32_t);
typedef int32_t(KELVRA_CALL* playmono_fn)(int32_t, int32_t, int32_t, const int16_t*);
typedef int32_t(KELVRA_CALL* playstero_fn)(int32_t, int32_t, int32_t, const int16_t*, const int16_t*);
typedef int32_t(KELVRA_CALL* recording_fn)(int32_t, int32_t, int16_t*);
typedef void(KELVRA_CALL* sinewave_fn)(int32_t, int32_t, int16_t*, double, double, double);
typedef void(KELVRA_CALL* data_fn)(int32_t, int32_t, int32_t, int32_t, const float*, int16_t*);
typedef int32_t(KELVRA_CALL* recordflie_fn)(const char*, int32_t, int32_t);

#define RATE 22050
#define FRAMES 22050

/* Each holds one second of one channel, 44100 bytes. Static storage keeps the 176400 bytes off the
   stack. */
static int16_t left[FRAMES], right[FRAMES], back_left[FRAMES], back_right[FRAMES];

/* Counts a missing name and goes on, so one run lists all of them. The result may be NULL: main
   checks the count before it calls anything. */
static void* bind(void* library, const char* name, int* missing) {
    void* f = find_function(library, name);
    if (!f) {
        fprintf(stderr, "missing export: %s\n", name);
        ++*missing;
    }
    return f;
}

int main(int argc, char** argv) {
    /* argc is tested first, so argv[1] is not read when absent. A missing argument prints to
       stderr and exits with 2; a request for help prints to stdout and exits with 0. */
    if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
        fprintf(argc < 2 ? stderr : stdout, "usage: %s LIBRARY [OUTPUT_DIR]\n"
                "Writes every test signal as a WAV file into OUTPUT_DIR (default: the current folder),\n"
                "reads each back, plays a tone and records a clip.\n", argv[0]);
        return argc < 2 ? 2 : 0;
    }
    const char* out_dir = argc > 2 ? argv[2] : ".";
    void* library = load_library(argv[1]);
    if (!library) {
        fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    int missing = 0;
    openwav_fn openwav_f = (openwav_fn)bind(library, "openwav", &missing);
    savewav16_fn savewav16_f = (savewav16_fn)bind(library, "savewav16", &missing);
    stopplay_fn stopplay_f = (stopplay_fn)bind(library, "stopplay", &missing);
    playfile_fn playfile_f = (playfile_fn)bind(library, "Playfile", &missing);
    playmono_fn playmono_f = (playmono_fn)bind(library, "playmono", &missing);
    playstero_fn playstero_f = (playstero_fn)bind(library, "playstero", &missing);
    recording_fn recording_f = (recording_fn)bind(library, "recording", &missing);
    sinewave_fn sinewave_f = (sinewave_fn)bind(library, "sinewave", &missing);
    data_fn data_f = (data_fn)bind(library, "data", &missing);
    recordflie_fn recordflie_f = (recordflie_fn)bind(library, "Recordflie", &missing);
    if (missing) return 1;

    /* The kind goes to data and also begins the file name, as in 0-noise.wav. */
    static const struct {
        int kind;
        const char* name;
        float params[2];
    } signals[] = {{0, "noise", {0, 0}},          {1, "sine", {440, 0}},
                   {2, "square", {220, 0}},       {3, "triangle", {220, 0}},
                   {4, "product", {440, 3}},      {5, "linear-sweep", {100, 4000}},
                   {6, "log-sweep", {100, 4000}}};
    char path[1024];
    int failures = 0;
    for (size_t i = 0; i < sizeof signals / sizeof signals[0]; ++i) {
        data_f(signals[i].kind, FRAMES, RATE, 8000, signals[i].params, left);
        snprintf(path, sizeof path, "%s/%d-%s.wav", out_dir, signals[i].kind, signals[i].name);
        /* One channel is saved; left fills both pointer arguments. */
        const int32_t saved = savewav16_f(path, 1, RATE, FRAMES, left, left);
        /* Zeroed so that the line printed below has defined values even if openwav sets none. */
        int32_t channels = 0, rate = 0, frames = 0;
        const int32_t opened = openwav_f(path, &channels, &rate, &frames, FRAMES, back_left, back_right);
        /* back_left still holds the previous signal, so the frame count is checked too: after a
           shorter read, the tail would be old samples. */
        const int same = opened == 1 && frames == FRAMES && memcmp(left, back_left, sizeof left) == 0;
        printf("data kind %d (%s): savewav16 %d, openwav %d: %d channel(s), %d Hz, %d frames, %s\n",
               signals[i].kind, signals[i].name, saved, opened, channels, rate, frames,
               same ? "samples match" : "SAMPLES DIFFER");
        /* Adds at most 1 per signal, whether saving, reading or both went wrong. */
        failures += !(saved == 1 && same);
    }

    /* Different tones left and right, so swapped channels would show up in the comparison. */
    sinewave_f(RATE, FRAMES, left, 440.0, 12000.0, 0.0);
    sinewave_f(RATE, FRAMES, right, 660.0, 12000.0, 90.0);
    snprintf(path, sizeof path, "%s/stereo-tone.wav", out_dir);
    const int32_t saved = savewav16_f(path, 2, RATE, FRAMES, left, right);
    int32_t channels = 0, rate = 0, frames = 0;
    const int32_t opened = openwav_f(path, &channels, &rate, &frames, FRAMES, back_left, back_right);
    const int same = opened == 1 && memcmp(left, back_left, sizeof left) == 0 && memcmp(right, back_right, sizeof right) == 0;
    printf("sinewave 440/660 Hz stereo: savewav16 %d, openwav %d: %d channels, %d frames, %s\n", saved, opened,
           channels, frames, same ? "samples match" : "SAMPLES DIFFER");
    failures += !(saved == 1 && same);

    /* Sound: statuses only, a machine without a device reports and goes on. */
    printf("Playfile %s once: %d\n", path, playfile_f(path, 1));
    /* Playback runs in the background; the pause covers the one-second file and a margin. */
    pause_ms(1100);
    /* Half the frames last 0.5 s, which the 600 ms pause outlasts. */
    printf("playmono 440 Hz once: %d\n", playmono_f(1, RATE, FRAMES / 2, left));
    pause_ms(600);
    printf("playstero looping: %d\n", playstero_f(0, RATE, FRAMES, left, right));
    /* Longer than the one-second buffer, so the loop has to start over once before stopplay ends
       it. */
    pause_ms(1500);
    printf("stopplay: %d\n", stopplay_f());

    int16_t clip[1536];
    /* If nothing is captured, the scan below reads zeros and not indeterminate values. */
    memset(clip, 0, sizeof clip);
    const int32_t recorded = recording_f(44100, 1536, clip);
    int peak = 0;
    /* Samples are promoted to int, so abs(-32768) is 32768 without overflow. */
    for (int i = 0; i < 1536; ++i) peak = abs(clip[i]) > peak ? abs(clip[i]) : peak;
    printf("recording 1536 samples at 44100 Hz: %d (0 captured, 3-6 device failure), peak %d\n", recorded, peak);
    snprintf(path, sizeof path, "%s/recorded.wav", out_dir);
    printf("Recordflie %s, 11025 Hz, 5512 samples: %d\n", path, recordflie_f(path, 11025, 5512));

    printf("demo: files written to %s\n", out_dir);
    /* The second format has no conversion; C evaluates the extra argument and ignores it. */
    printf(failures ? "demo: %d failure(s)\n" : "demo: all file and synthesis checks passed\n", failures);
    /* Only the file checks above count here; no playback or recording status changes the exit
       code. */
    return failures ? 1 : 0;
}
