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
                                                   no take, every call at once
     audio_check overlaps                          the table of buffer calls below, each a tone of its
                                                   own, at every overlap; then playmono twice while
                                                   another program holds temp.wav open without sharing
                                                   (both play, status 1); prints each tone and the least
                                                   time it must be heard, for tone_sequence
     audio_check stress SECONDS                    8 threads calling all ten functions at random */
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

/* One step of the overlap table: a call, its tone, its mode, and how long
   the next call waits after it. */
typedef struct {
    char call; /* 'm' playmono, 's' playstero, 'f' Playfile of the caller's own file */
    double hz;
    int32_t mode;
    DWORD gap_ms;
} Step;

static const Step overlap_steps[] = {
    {'m', 500, 1, 1300},  /* after the previous sound ended */
    {'s', 650, 1, 400},   /* while it sounds */
    {'m', 800, 0, 1500},  /* a loop, heard past its second */
    {'m', 950, 1, 10},    /* replaced 10 ms in */
    {'s', 1100, 1, 700},  {'f', 1250, 1, 300}, /* the caller's file in between */
    {'m', 1400, 1, 1000}, /* replaced just as it ends */
    {'s', 1550, 0, 150},  /* a loop replaced by a buffer played once */
    {'m', 1700, 1, 1300},
};

/* The time a step's tone must be heard: most of what it had before the next
   call; a step replaced within a few windows cannot be told. */
static double least_heard(const Step* step) {
    const double had = step->gap_ms < 1000 || step->mode != 1 ? step->gap_ms / 1000.0 : 1.0;
    return step->gap_ms < 150 ? 0 : 0.6 * had;
}

/* Another program holds the first temporary file open without sharing. */
static int held(double first_hz, double second_hz) {
    static int16_t tone[rate];
    char path[MAX_PATH + 16];
    HANDLE holder;
    int32_t first, second;
    clean();
    temp_path("temp.wav", path, sizeof path);
    holder = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    if (holder == INVALID_HANDLE_VALUE) return 1;
    sinewave(rate, rate, tone, first_hz, 12000.0, 0.0);
    first = playmono(1, rate, rate, tone);
    Sleep(1200);
    sinewave(rate, rate, tone, second_hz, 12000.0, 0.0);
    second = playmono(1, rate, rate, tone);
    Sleep(1200);
    CloseHandle(holder);
    printf("temp.wav held: playmono = %d, then %d (expected 1, 1: played through temp1.wav)\n", first, second);
    return first == 1 && second == 1 ? 0 : 1;
}

/* The tones of the two calls while temp.wav is held, after the table's. */
static const double held_hz[2] = {1850, 2000};

static int overlaps(void) {
    static int16_t tone[rate];
    const size_t steps = sizeof overlap_steps / sizeof overlap_steps[0];
    int32_t expected = -1, failed = 0;
    size_t i;
    char sequence[256] = "", *end = sequence;
    clean();
    for (i = 0; i < steps; ++i) {
        const Step* step = &overlap_steps[i];
        int32_t status;
        sinewave(rate, rate, tone, step->hz, 12000.0, 0.0);
        if (step->call == 'f') {
            savewav16("own.wav", 1, rate, rate, tone, tone);
            status = Playfile("own.wav", step->mode);
            failed += status == 0;
        } else {
            status = step->call == 'm' ? playmono(step->mode, rate, rate, tone)
                                       : playstero(step->mode, rate, rate, tone, tone);
            /* The statuses of a run of calls that all play: -1, then 1 and 0 in turn. */
            failed += status != expected;
            expected = expected == 1 ? 0 : 1;
        }
        end += sprintf(end, "%s%d", i ? " " : "", status);
        Sleep(step->gap_ms);
    }
    stopplay();
    printf("statuses: %s (playmono/playstero: -1 1 0 1 0 ..., Playfile: 1)\n", sequence);
    failed += held(held_hz[0], held_hz[1]);
    printf("tones:");
    for (i = 0; i < steps; ++i) printf(" %.0f:%.2f", overlap_steps[i].hz, least_heard(&overlap_steps[i]));
    printf(" %.0f:0.60 %.0f:0.60\n", held_hz[0], held_hz[1]);
    return failed == 0 ? 0 : 1;
}

/* The stress run: every thread calls the ten functions at random. */
enum { stress_threads = 8 };
static volatile LONG stress_calls, stress_wrong;
static DWORD stress_until;

static int in_set(int32_t status, const int32_t* allowed, size_t count) {
    size_t i;
    for (i = 0; i < count; ++i)
        if (status == allowed[i]) return 1;
    return 0;
}

static DWORD WINAPI stress_thread(void* argument) {
    static const int32_t buffer_played[] = {-1, 0, 1}, playfile[] = {0, 1}, capture[] = {0, 3, 4, 5, 6},
                         yes_no[] = {0, 1};
    const int index = (int)(INT_PTR)argument;
    int16_t samples[4410], right[4410];
    int32_t channels, samplerate, frames;
    char own[32], saved[32], take[32];
    const float params[2] = {440.0f, 880.0f};
    unsigned seed = 12345u + 977u * (unsigned)index;
    snprintf(own, sizeof own, "stress%d.wav", index);
    snprintf(saved, sizeof saved, "stress-saved%d.wav", index);
    snprintf(take, sizeof take, "stress-take%d.wav", index);
    sinewave(rate, 4410, samples, 300.0 + 50.0 * index, 8000.0, 0.0);
    savewav16(own, 1, rate, 4410, samples, samples);
    while (GetTickCount() < stress_until) {
        int32_t status = 0, ok = 1;
        const char* name = "";
        seed = seed * 1103515245u + 12345u;
        switch ((seed >> 16) % 21) {
            case 0: case 1: name = "openwav";
                ok = (status = openwav(own, &channels, &samplerate, &frames, 4410, samples, right)) == 1; break;
            /* Not over the file Playfile may be playing: the player holds it without write sharing. */
            case 2: case 3: name = "savewav16"; ok = (status = savewav16(saved, 1, rate, 4410, samples, samples)) == 1; break;
            case 4: case 5: stopplay(); break;
            case 6: case 7: name = "Playfile"; ok = in_set(status = Playfile(own, (int32_t)(seed & 1)), playfile, 2); break;
            case 8: case 9: case 10: name = "playmono"; status = playmono((int32_t)(seed & 1), rate, 4410, samples);
                ok = in_set(status, buffer_played, 3); break;
            case 11: case 12: case 13: name = "playstero";
                status = playstero((int32_t)(seed & 1), rate, 4410, samples, samples);
                ok = in_set(status, buffer_played, 3); break;
            case 14: case 15: name = "recording"; ok = in_set(status = recording(rate, 256, right), capture, 5); break;
            case 16: case 17: sinewave(rate, 4410, samples, 200.0 + (seed & 255), 8000.0, 0.0); break;
            case 18: case 19: data((int32_t)((seed >> 8) % 7), 4410, rate, 8000, params, samples); break;
            /* Recordflie blocks for two seconds: a rare call. */
            default: name = "Recordflie"; if ((seed & 7) == 0) ok = in_set(status = Recordflie(take, rate, 512), yes_no, 2); break;
        }
        InterlockedIncrement(&stress_calls);
        if (!ok && InterlockedIncrement(&stress_wrong) <= 5) printf("  %s = %d\n", name, status);
    }
    return 0;
}

static int stress(int seconds) {
    HANDLE threads[stress_threads];
    int i;
    stress_until = GetTickCount() + (DWORD)seconds * 1000;
    for (i = 0; i < stress_threads; ++i) threads[i] = CreateThread(NULL, 0, stress_thread, (void*)(INT_PTR)i, 0, NULL);
    WaitForMultipleObjects(stress_threads, threads, TRUE, INFINITE);
    for (i = 0; i < stress_threads; ++i) CloseHandle(threads[i]);
    stopplay();
    printf("%d threads, %d s: %ld calls, %ld with a status outside their function's set\n", stress_threads,
           seconds, (long)stress_calls, (long)stress_wrong);
    return stress_wrong == 0 && stress_calls > 0 ? 0 : 1;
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
    if (argc == 2 && strcmp(argv[1], "overlaps") == 0) return overlaps();
    if (argc == 3 && strcmp(argv[1], "stress") == 0) return stress(atoi(argv[2]));
    fprintf(stderr, "usage: see the comment at the top of audio_check.c\n");
    return 2;
}
