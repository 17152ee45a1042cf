/* kelvra.dll freed by its host while it plays, and loaded again: the cases
   given, in turn, in one process, each a tone of its own.
     unload_check CASE HZ [CASE HZ]...
       mono-loop HZ     playmono loops a tone; FreeLibrary 0.7 s in
       stereo-once HZ   playstero plays 4 s of tone once; freed 0.7 s in
       file-loop HZ     Playfile loops the host's own file of the tone; freed 0.7 s in
       reload HZ        load, free, load again: playmono plays a second of HZ;
                        recording and Recordflie capture the tone of the
                        capture sink, 1000 Hz
   After each free the process is watched for 1.2 s: no thread that started
   in the module may be left, nor the pages of code the stop at unload runs
   from, and the process must live on (code of the module running after the
   unload would take it down). The sound must stop
   at the free: the last line, "tones: HZ:MIN:MAX ...", tells tone_sequence
   how long each tone may sound. Exit 0 when all held. */
#include <windows.h>

#include <math.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tlhelp32.h>

#include "tone_frequency.h"

enum { rate = 44100 };

typedef int32_t(__stdcall* playmono_fn)(int32_t, int32_t, int32_t, const int16_t*);
typedef int32_t(__stdcall* playstero_fn)(int32_t, int32_t, int32_t, const int16_t*, const int16_t*);
typedef int32_t(__stdcall* playfile_fn)(const char*, int32_t);
typedef int32_t(__stdcall* savewav16_fn)(const char*, int32_t, int32_t, int32_t, const int16_t*, const int16_t*);
typedef int32_t(__stdcall* recording_fn)(int32_t, int32_t, int16_t*);
typedef int32_t(__stdcall* recordflie_fn)(const char*, int32_t, int32_t);
typedef int32_t(__stdcall* openwav_fn)(const char*, int32_t*, int32_t*, int32_t*, int32_t, int16_t*, int16_t*);
typedef void(__stdcall* sinewave_fn)(int32_t, int32_t, int16_t*, double, double, double);
typedef LONG(WINAPI* query_thread_fn)(HANDLE, ULONG, PVOID, ULONG, PULONG);

static HMODULE module;
static uintptr_t module_start, module_end;
static int16_t tone[4 * rate];

/* Committed private pages that can run code. The stop at unload runs from
   such pages, which it frees as it returns, its timer deleted. */
static int private_code_regions(void) {
    const DWORD code = PAGE_EXECUTE | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    MEMORY_BASIC_INFORMATION info;
    const char* at = NULL;
    int found = 0;
    while (VirtualQuery(at, &info, sizeof info) == sizeof info) {
        if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE && (info.Protect & code)) ++found;
        at = (const char*)info.BaseAddress + info.RegionSize;
    }
    return found;
}

static int code_regions_before_load;

/* The function `name`, as a plain pointer that each caller casts to its type. */
static void* function(const char* name) {
    void* f = (void*)GetProcAddress(module, name);
    if (!f) {
        fprintf(stderr, "kelvra.dll has no %s\n", name);
        exit(1);
    }
    return f;
}

static void load(void) {
    const IMAGE_DOS_HEADER* dos;
    const IMAGE_NT_HEADERS* nt;
    code_regions_before_load = private_code_regions();
    module = LoadLibraryA("kelvra.dll");
    if (!module) {
        fprintf(stderr, "kelvra.dll does not load\n");
        exit(1);
    }
    dos = (const IMAGE_DOS_HEADER*)module;
    nt = (const IMAGE_NT_HEADERS*)((const char*)module + dos->e_lfanew);
    module_start = (uintptr_t)module;
    module_end = module_start + nt->OptionalHeader.SizeOfImage;
}

static void fill_tone(double hz, int32_t count) {
    ((sinewave_fn)function("sinewave"))(rate, count, tone, hz, 12000.0, 0.0);
}

/* Frees the module; 0 when it is gone from the process. */
static int unload(void) {
    if (!FreeLibrary(module) || GetModuleHandleA("kelvra.dll") != NULL) {
        printf("FreeLibrary left kelvra.dll loaded\n");
        return 1;
    }
    return 0;
}

/* Threads of this process that started inside the freed module's range. */
static int threads_started_in_module(void) {
    query_thread_fn query = (query_thread_fn)(void*)GetProcAddress(GetModuleHandleA("ntdll.dll"),
                                                                    "NtQueryInformationThread");
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry;
    int found = 0;
    if (!query || snapshot == INVALID_HANDLE_VALUE) return 0;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        HANDLE thread;
        void* start = NULL;
        if (entry.th32OwnerProcessID != GetCurrentProcessId()) continue;
        thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        if (query(thread, 9 /* its start address */, &start, sizeof start, NULL) == 0 &&
            (uintptr_t)start >= module_start && (uintptr_t)start < module_end)
            ++found;
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    return found;
}

static int watch_after_unload(void) {
    int left, code_left;
    Sleep(1200);
    left = threads_started_in_module();
    code_left = private_code_regions() - code_regions_before_load;
    printf("1.2 s after the free: process alive, %d thread(s) started in the module, %d page run(s) of code left\n",
           left, code_left);
    return left == 0 && code_left == 0 ? 0 : 1;
}

static int free_while_playing(const char* what) {
    Sleep(700);
    if (unload()) return 1;
    printf("%s: freed 0.7 s in\n", what);
    return watch_after_unload();
}

static int reload(double hz) {
    static int16_t captured[1536];
    int32_t played, recorded, saved, read, channels = 0, samplerate = 0, frames = 0, peak = 0;
    double measured;
    int failed;
    load();
    if (unload()) return 1;
    load();
    fill_tone(hz, rate);
    played = ((playmono_fn)function("playmono"))(1, rate, rate, tone);
    Sleep(1500);
    recorded = ((recording_fn)function("recording"))(rate, 1536, captured);
    measured = tone_frequency(captured, 1536, rate, &peak, NULL);
    printf("loaded again: playmono = %d; recording = %d: %.1f Hz, peak %d\n", played, recorded, measured, peak);
    failed = (played != -1 && played != 0 && played != 1) || recorded != 0 || fabs(measured - 1000) > 30 ||
             peak < 1000;
    DeleteFileA("reload.wav");
    saved = ((recordflie_fn)function("Recordflie"))("reload.wav", rate, 512);
    read = ((openwav_fn)function("openwav"))("reload.wav", &channels, &samplerate, &frames, 4 * rate, tone, tone);
    measured = read == 1 ? tone_frequency(tone, (size_t)(frames < 4 * rate ? frames : 4 * rate), rate, &peak, NULL) : 0;
    printf("Recordflie = %d; openwav = %d: %d frames, %.1f Hz\n", saved, read, frames, measured);
    failed += saved != 1 || read != 1 || frames < rate / 10 || fabs(measured - 1000) > 30;
    if (unload()) return 1;
    return watch_after_unload() + failed;
}

/* One case; 0 when it held. */
static int run_case(const char* name, double hz) {
    if (strcmp(name, "reload") == 0) return reload(hz);
    load();
    if (strcmp(name, "mono-loop") == 0) {
        fill_tone(hz, rate);
        printf("playmono(0, ...) = %d\n", ((playmono_fn)function("playmono"))(0, rate, rate, tone));
        return free_while_playing("looping playmono");
    }
    if (strcmp(name, "stereo-once") == 0) {
        fill_tone(hz, 4 * rate);
        printf("playstero(1, ...) = %d\n", ((playstero_fn)function("playstero"))(1, rate, 4 * rate, tone, tone));
        return free_while_playing("playstero once");
    }
    if (strcmp(name, "file-loop") == 0) {
        fill_tone(hz, rate);
        ((savewav16_fn)function("savewav16"))("own-loop.wav", 1, rate, rate, tone, tone);
        printf("Playfile(own-loop.wav, 0) = %d\n", ((playfile_fn)function("Playfile"))("own-loop.wav", 0));
        return free_while_playing("looping Playfile");
    }
    fprintf(stderr, "no case %s\n", name);
    FreeLibrary(module);
    return 1;
}

int main(int argc, char** argv) {
    int i, failed = 0;
    if (argc < 3 || argc % 2 == 0) return 2;
    for (i = 1; i + 1 < argc; i += 2) failed += run_case(argv[i], atof(argv[i + 1]));
    /* Freed 0.7 s in: heard for about that; a sound that went on would sound
       through the watch. The reloaded playmono sounds its whole second. */
    printf("tones:");
    for (i = 1; i + 1 < argc; i += 2)
        printf(strcmp(argv[i], "reload") == 0 ? " %s:0.60" : " %s:0.40:1.30", argv[i + 1]);
    printf("\n");
    return failed == 0 ? 0 : 1;
}
