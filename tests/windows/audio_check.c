/* Drives playback and capture of kelvra.dll on the sound server the stage
   script provides. One step per run, so that the script can listen to the
   server around it. Each prints what it saw; exit 0 when it is as expected.
     audio_check play FILE MODE MILLISECONDS       Playfile, wait, stopplay
     audio_check playmono HZ MILLISECONDS STATUS   a second of tone; STATUS expected
     audio_check playstero HZ MILLISECONDS STATUS
     audio_check clean                             removes the temporary files of array playback
     audio_check record HZ                         recording(44100, 1536, ...) of a tone
     audio_check recordfile PATH HZ                Recordflie(PATH, 44100, 22050) of a tone
     audio_check recordfiles COUNT HZ              COUNT Recordflie(44100, 512) in turn, each with its take
                                                   of the tone; the process is then watched for 5 s
     audio_check nodevice                          with no sound device: recording 3 and Recordflie 0,
                                                   no take, every call at once */
#include <windows.h>

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelvra.h"
#include "tone_frequency.h"

enum { rate = 44100 };
static const double tolerance = 0.03;

static int near_frequency(double measured, double expected) {
    return fabs(measured - expected) <= expected * tolerance;
}

/* Where array playback keeps its temporary files. */
static void temp_path(const char* name, char* path, size_t size) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    folder[length < sizeof folder ? length : 0] = 0;
    snprintf(path, size, "%skelvra\\%s", folder, name);
}

static int play(const char* file, int32_t mode, DWORD milliseconds) {
    const int32_t accepted = Playfile(file, mode);
    int32_t stopped;
    Sleep(milliseconds);
    stopped = stopplay();
    printf("Playfile(%s, %d) = %d; stopplay() = %d\n", file, mode, accepted, stopped);
    return accepted != 0 && stopped != 0 ? 0 : 1;
}

static int play_arrays(int channels, double hz, DWORD milliseconds, int32_t expected) {
    static int16_t tone[rate];
    int32_t status;
    sinewave(rate, rate, tone, hz, 12000.0, 0.0);
    status = channels == 1 ? playmono(1, rate, rate, tone) : playstero(1, rate, rate, tone, tone);
    Sleep(milliseconds);
    printf("%s(1, %d, %d, ...) = %d (expected %d)\n", channels == 1 ? "playmono" : "playstero", rate, rate,
           status, expected);
    return status == expected ? 0 : 1;
}

static int clean(void) {
    char path[MAX_PATH + 16];
    temp_path("temp.wav", path, sizeof path);
    DeleteFileA(path);
    temp_path("temp1.wav", path, sizeof path);
    DeleteFileA(path);
    return 0;
}

static int record(double hz) {
    static int16_t buffer[1536];
    int32_t status, peak = 0;
    size_t silent_tail = 0;
    double measured;
    DWORD started = GetTickCount(), took;
    memset(buffer, 0, sizeof buffer);
    status = recording(rate, 1536, buffer);
    took = GetTickCount() - started;
    while (silent_tail < 1536 && buffer[1535 - silent_tail] == 0) ++silent_tail;
    measured = tone_frequency(buffer, 1536, rate, &peak, NULL);
    printf("recording(%d, 1536) = %d in %lu ms (timed wait %d ms): %.1f Hz (expected %.1f), peak %d, "
           "%u silent samples at the end\n",
           rate, status, (unsigned long)took, 2048000 / rate, measured, hz, peak, (unsigned)silent_tail);
    return status == 0 && near_frequency(measured, hz) && peak > 1000 && silent_tail < 16 ? 0 : 1;
}

static int record_file(const char* path, double hz) {
    enum { capacity = rate * 30 };
    static int16_t left[capacity], right[capacity];
    int32_t status, read, channels = 0, samplerate = 0, frames = 0, peak = 0;
    double measured;
    DWORD started = GetTickCount(), took;
    DeleteFileA(path);
    status = Recordflie(path, rate, 22050);
    took = GetTickCount() - started;
    read = openwav(path, &channels, &samplerate, &frames, capacity, left, right);
    measured = read == 1 ? tone_frequency(left, (size_t)frames, samplerate, &peak, NULL) : 0;
    printf("Recordflie(%s, %d, 22050) = %d in %lu ms; openwav = %d: %d channel(s), %d Hz, %d frames; "
           "%.1f Hz (expected %.1f), peak %d\n",
           path, rate, status, (unsigned long)took, read, channels, samplerate, frames, measured, hz, peak);
    return status == 1 && read == 1 && channels == 1 && samplerate == rate && frames >= rate / 10 &&
                   near_frequency(measured, hz) && peak > 1000
               ? 0
               : 1;
}

/* The take of one Recordflie(PATH, 44100, SAMPLES): 0 when it holds at
   least `min_frames` of the tone at 44100 Hz, mono. */
static int check_take(const char* path, int32_t status, double hz, int32_t min_frames) {
    enum { capacity = rate * 30 };
    static int16_t left[capacity], right[capacity];
    int32_t read, channels = 0, samplerate = 0, frames = 0, peak = 0;
    double measured;
    read = openwav(path, &channels, &samplerate, &frames, capacity, left, right);
    measured = read == 1 ? tone_frequency(left, (size_t)frames, samplerate, &peak, NULL) : 0;
    printf("  Recordflie = %d; openwav = %d: %d channel(s), %d Hz, %d frames; %.1f Hz (expected %.1f), peak %d\n",
           status, read, channels, samplerate, frames, measured, hz, peak);
    return status == 1 && read == 1 && channels == 1 && samplerate == rate && frames >= min_frames &&
                   near_frequency(measured, hz) && peak > 1000
               ? 0
               : 1;
}

/* Recordflie again and again in one process: each takes effect before the
   next, and nothing it left running takes the host down afterwards. */
static int record_files(int count, double hz) {
    int failed = 0, i;
    char path[32];
    for (i = 0; i < count; ++i) {
        snprintf(path, sizeof path, "take%d.wav", i);
        DeleteFileA(path);
        failed += check_take(path, Recordflie(path, rate, 512), hz, rate / 10);
    }
    Sleep(5000);
    printf("%d Recordflie calls in one process: %d without their take; alive 5 s after the last\n", count, failed);
    return failed == 0 ? 0 : 1;
}

/* Every call returns at once without a sound device: its status tells so. */
static int no_device(void) {
    static int16_t buffer[1536], tone[rate];
    DWORD started, took;
    int32_t status, failed = 0;
    const char* path = "nodevice.wav";

    started = GetTickCount();
    status = recording(rate, 1536, buffer);
    took = GetTickCount() - started;
    printf("recording(44100, 1536) = %d in %lu ms (expected 3)\n", status, (unsigned long)took);
    failed += status != 3 || took > 1000;

    DeleteFileA(path);
    started = GetTickCount();
    status = Recordflie(path, rate, 512);
    took = GetTickCount() - started;
    printf("Recordflie = %d in %lu ms (expected 0); a file at its path: %s\n", status, (unsigned long)took,
           GetFileAttributesA(path) == INVALID_FILE_ATTRIBUTES ? "none" : "yes");
    failed += status != 0 || GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;

    sinewave(rate, rate, tone, 440.0, 12000.0, 0.0);
    started = GetTickCount();
    printf("playmono = %d, ", playmono(1, rate, rate, tone));
    printf("playstero = %d, ", playstero(0, rate, rate, tone, tone));
    printf("stopplay = %d", stopplay());
    took = GetTickCount() - started;
    printf(" in %lu ms together\n", (unsigned long)took);
    failed += took > 1000;
    return failed == 0 ? 0 : 1;
}

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "play") == 0) return play(argv[2], atoi(argv[3]), (DWORD)atoi(argv[4]));
    if (argc == 5 && strcmp(argv[1], "playmono") == 0)
        return play_arrays(1, atof(argv[2]), (DWORD)atoi(argv[3]), atoi(argv[4]));
    if (argc == 5 && strcmp(argv[1], "playstero") == 0)
        return play_arrays(2, atof(argv[2]), (DWORD)atoi(argv[3]), atoi(argv[4]));
    if (argc == 2 && strcmp(argv[1], "clean") == 0) return clean();
    if (argc == 3 && strcmp(argv[1], "record") == 0) return record(atof(argv[2]));
    if (argc == 4 && strcmp(argv[1], "recordfile") == 0) return record_file(argv[2], atof(argv[3]));
    if (argc == 4 && strcmp(argv[1], "recordfiles") == 0) return record_files(atoi(argv[2]), atof(argv[3]));
    if (argc == 2 && strcmp(argv[1], "nodevice") == 0) return no_device();
    fprintf(stderr, "usage: see the comment at the top of audio_check.c\n");
    return 2;
}
