/* Loads and frees kelvra.dll again and again, drawing noise through data()
   each time, and checks that the process keeps nothing of it: afterwards
   the next TLS index, the bytes in use on the process's heaps and its count
   of handles are where they were before the first load, each load starts
   the noise afresh, and each free unloads the module.
     load_cycles CYCLES
   Prints the figures; exit 0 when nothing was kept. */
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void(__stdcall* data_fn)(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                                 const float* params, int16_t* buffer);

/* Slack for the bookkeeping of the system's own: the heaps and the handle
   table may settle a little after the first loads. A leak of the DLL's own
   multiplies by the cycles and lands far beyond. */
enum { heap_slack_bytes = 4096, handle_slack = 2, noise_count = 16 };

typedef struct {
    DWORD next_tls_index;
    SIZE_T heap_bytes;
    unsigned long handles;
} Figures;

/* Wine reports 0 from GetProcessHandleCount; the system's handle list (the
   extended form, whose fields are pointer-sized) counts them everywhere. */
typedef LONG(NTAPI* query_system_fn)(ULONG, PVOID, ULONG, PULONG);
typedef struct {
    PVOID object;
    ULONG_PTR process_id;
    ULONG_PTR handle;
    ULONG access;
    USHORT creator_back_trace;
    USHORT object_type;
    ULONG attributes;
    ULONG reserved;
} HandleEntry;
typedef struct {
    ULONG_PTR count;
    ULONG_PTR reserved;
    HandleEntry entries[1];
} HandleList;
enum { system_extended_handle_information = 64, handle_list_bytes = 1 << 24 };
static query_system_fn query_system;
static HandleList* handle_list;

static unsigned long count_handles(void) {
    ULONG length = 0;
    unsigned long own = 0;
    ULONG_PTR i;
    if (query_system(system_extended_handle_information, handle_list, handle_list_bytes, &length) != 0)
        return (unsigned long)-1;
    for (i = 0; i < handle_list->count; ++i)
        if (handle_list->entries[i].process_id == GetCurrentProcessId()) ++own;
    return own;
}

static SIZE_T count_heap_bytes(void) {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    SIZE_T total = 0;
    DWORD i;
    for (i = 0; i < count && i < 256; ++i) {
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        HeapLock(heaps[i]);
        while (HeapWalk(heaps[i], &entry))
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) total += entry.cbData;
        HeapUnlock(heaps[i]);
    }
    return total;
}

static DWORD next_tls_index(void) {
    const DWORD index = TlsAlloc();
    TlsFree(index);
    return index;
}

static Figures measure(void) {
    Figures figures;
    figures.next_tls_index = next_tls_index();
    figures.handles = count_handles();
    figures.heap_bytes = count_heap_bytes();
    return figures;
}

/* One load, one noise call, one free. 0 when all three went as they should. */
static int cycle(int16_t* noise) {
    static const float params[2] = {0.0f, 0.0f};
    HMODULE module = LoadLibraryA("kelvra.dll");
    data_fn data;
    if (!module) return 1;
    data = (data_fn)(void (*)(void))GetProcAddress(module, "data");
    if (!data) return 2;
    data(0, noise_count, 8000, 1000, params, noise);
    if (!FreeLibrary(module)) return 3;
    return GetModuleHandleA("kelvra.dll") ? 4 : 0;
}

int main(int argc, char** argv) {
    static const char* const steps[] = {"", "LoadLibrary failed", "data not found", "FreeLibrary failed",
                                        "still loaded after FreeLibrary"};
    const long cycles = argc == 2 ? strtol(argv[1], NULL, 10) : 0;
    int16_t first[noise_count], noise[noise_count];
    Figures before, after;
    long c;
    int failed = 0;
    if (cycles < 1) return 2;
    query_system = (query_system_fn)(void (*)(void))GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation");
    /* Off the heaps, which are being counted. */
    handle_list = VirtualAlloc(NULL, handle_list_bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!query_system || !handle_list) return 2;
    /* The DLL's system imports stay loaded throughout, so that only what
       kelvra.dll itself keeps is counted. */
    if (!LoadLibraryA("winmm.dll")) return 2;

    before = measure();
    for (c = 0; c < cycles; ++c) {
        const int step = cycle(c == 0 ? first : noise);
        if (step != 0) {
            printf("cycle %ld: %s\n", c, steps[step]);
            return 1;
        }
        if (c > 0 && memcmp(first, noise, sizeof noise) != 0) {
            printf("cycle %ld: the noise did not start afresh\n", c);
            return 1;
        }
    }
    after = measure();

    printf("%ld load/free cycles, each drawing noise through data(0, ...):\n", cycles);
    printf("  next TLS index   %lu -> %lu\n", before.next_tls_index, after.next_tls_index);
    printf("  heap bytes used  %lu -> %lu\n", (unsigned long)before.heap_bytes, (unsigned long)after.heap_bytes);
    printf("  handles          %lu -> %lu\n", before.handles, after.handles);
    if (after.next_tls_index != before.next_tls_index) failed = printf("FAILED: TLS slots were kept\n");
    if (after.heap_bytes > before.heap_bytes + heap_slack_bytes) failed = printf("FAILED: heap memory was kept\n");
    if (before.handles == (unsigned long)-1 || after.handles > before.handles + handle_slack)
        failed = printf("FAILED: handles were kept\n");
    return failed ? 1 : 0;
}
