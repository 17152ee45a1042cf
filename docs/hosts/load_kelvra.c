/* Binds kelvra.dll at run time, by name, with LoadLibraryA and
   GetProcAddress. The pointer types carry the standard calling convention;
   the same source serves the 32-bit and the 64-bit DLL. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>

typedef int32_t(__stdcall* openwav_fn)(const char* filename, int32_t* channels, int32_t* samplerate,
                                       int32_t* frames, int32_t maxframes, int16_t* left, int16_t* right);
typedef int32_t(__stdcall* savewav16_fn)(const char* filename, int32_t channels, int32_t samplerate,
                                         int32_t frames, const int16_t* left, const int16_t* right);
typedef int32_t(__stdcall* stopplay_fn)(void);
typedef int32_t(__stdcall* Playfile_fn)(const char* filename, int32_t mode);
typedef int32_t(__stdcall* playmono_fn)(int32_t mode, int32_t samplerate, int32_t frames, const int16_t* left);
typedef int32_t(__stdcall* playstero_fn)(int32_t mode, int32_t samplerate, int32_t frames, const int16_t* left,
                                         const int16_t* right);
typedef int32_t(__stdcall* recording_fn)(int32_t samplerate, int32_t count, int16_t* buffer);
typedef void(__stdcall* sinewave_fn)(int32_t samplerate, int32_t count, int16_t* buffer, double frequency,
                                     double amplitude, double phase);
typedef void(__stdcall* data_fn)(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                                 const float* params, int16_t* buffer);
typedef int32_t(__stdcall* Recordflie_fn)(const char* filename, int32_t samplerate, int32_t samples);

struct kelvra {
    HMODULE module;
    openwav_fn openwav;
    savewav16_fn savewav16;
    stopplay_fn stopplay;
    Playfile_fn Playfile;
    playmono_fn playmono;
    playstero_fn playstero;
    recording_fn recording;
    sinewave_fn sinewave;
    data_fn data;
    Recordflie_fn Recordflie;
};

#define KELVRA_BIND(k, name) ((k)->name = (name##_fn)(void (*)(void))GetProcAddress((k)->module, #name)) != NULL

/* Loads the DLL and binds all ten functions. 0 when the DLL or a function
   is missing (a DLL of the other bitness does not load: error 193). */
static int kelvra_load(struct kelvra* k, const char* path) {
    k->module = LoadLibraryA(path);
    if (!k->module) return 0;
    if (KELVRA_BIND(k, openwav) && KELVRA_BIND(k, savewav16) && KELVRA_BIND(k, stopplay) &&
        KELVRA_BIND(k, Playfile) && KELVRA_BIND(k, playmono) && KELVRA_BIND(k, playstero) &&
        KELVRA_BIND(k, recording) && KELVRA_BIND(k, sinewave) && KELVRA_BIND(k, data) &&
        KELVRA_BIND(k, Recordflie))
        return 1;
    FreeLibrary(k->module);
    return 0;
}

int main(void) {
    struct kelvra k;
    int16_t tone[4];
    if (!kelvra_load(&k, "kelvra.dll")) {
        printf("kelvra.dll: not loaded (error %lu)\n", GetLastError());
        return 1;
    }
    k.sinewave(8000, 4, tone, 1000.0, 1000.0, 0.0);
    printf("%d %d %d %d\n", tone[0], tone[1], tone[2], tone[3]); /* 0 707 1000 707 */

    /* A second of 440 Hz, played once. The sound plays in the background and
       ends with the process (and with FreeLibrary): wait for it. */
    static int16_t second[22050];
    k.sinewave(22050, 22050, second, 440.0, 8000.0, 0.0);
    if (k.savewav16("tone.wav", 1, 22050, 22050, second, second) == 1 && k.Playfile("tone.wav", 1) != 0) {
        Sleep(1100);
        k.stopplay();
        puts("played tone.wav");
    } else {
        puts("no sound device, or the sound service refused");
    }
    FreeLibrary(k.module);
    return tone[1] == 707 && tone[2] == 1000 ? 0 : 1;
}
