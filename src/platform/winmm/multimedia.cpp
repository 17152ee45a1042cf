// The multimedia operations on Windows: the sound player, the waveform-input
// calls, and the recorder through the command-string interface of winmm.
#include <windows.h>
#include <mmsystem.h>
#include <tlhelp32.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "../platform.h"
#include "../win32/private_folder.h"
#include "sound_at_unload.h"

namespace kelvra::platform {

// The capture code hands over wave_header_size, the size of the header on
// 32-bit Windows; winmm is given the size of the WAVEHDR kept here, which
// holds pointers and so grows to 48 bytes on 64-bit Windows.
static_assert(sizeof(WAVEHDR) == (sizeof(void*) == 4 ? 32u : 48u), "WAVEHDR as winmm lays it out");
static_assert(wave_buffer_done == WHDR_DONE && wave_buffer_prepared == WHDR_PREPARED, "flags are winmm's");

// The device keeps a pointer to the WAVEHDR for as long as it is prepared,
// so the header lives here, beside the handle, until the device is closed.
struct WaveInput {
    HWAVEIN handle = nullptr;
    WAVEHDR header{};
    bool prepared = false;
};

namespace {

// The device thread updates the header while we look at it.
DWORD current_flags(const WAVEHDR& header) {
    MemoryBarrier();
    return *static_cast<const volatile DWORD*>(&header.dwFlags);
}

void copy_back(const WAVEHDR& header, WaveBuffer* buffer) {
    buffer->flags = current_flags(header);
    buffer->bytes_recorded = header.dwBytesRecorded;
}

// The waveaudio driver records on a thread of its own, which goes on tidying
// up after "stop" has returned: it resets and closes the input, whose
// callbacks run in the driver and write to the take. "save" closes the take
// and "close" unloads the driver, so neither is sent while such a thread
// runs: sent at once, the close has the thread return into unmapped code.
constexpr DWORD driver_thread_bound_ms = 3000;
constexpr char driver_module_prefix[] = "mciwave";

using QueryThread = LONG(WINAPI*)(HANDLE, ULONG, PVOID, ULONG, PULONG);
constexpr ULONG thread_start_address = 9;  // ThreadQuerySetWin32StartAddress

bool is_driver_module(HMODULE module) {
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    if (length == 0 || length >= sizeof path) return false;
    const char* base = path;
    for (const char* c = path; *c; ++c)
        if (*c == '\\' || *c == '/') base = c + 1;
    for (std::size_t i = 0; i + 1 < sizeof driver_module_prefix; ++i)
        if (std::tolower(static_cast<unsigned char>(base[i])) != driver_module_prefix[i]) return false;
    return true;
}

bool starts_in_driver(HANDLE thread, QueryThread query) {
    void* start = nullptr;
    if (query(thread, thread_start_address, &start, sizeof start, nullptr) != 0 || !start) return false;
    HMODULE module = nullptr;
    return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                              static_cast<LPCSTR>(start), &module) &&
           is_driver_module(module);
}

void wait_for_driver_threads() {
    const HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    const auto query = ntdll ? reinterpret_cast<QueryThread>(
                                   reinterpret_cast<void*>(GetProcAddress(ntdll, "NtQueryInformationThread")))
                             : nullptr;
    if (!query) return;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return;
    const ULONGLONG deadline = GetTickCount64() + driver_thread_bound_ms;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != GetCurrentProcessId() || entry.th32ThreadID == GetCurrentThreadId()) continue;
        const HANDLE thread = OpenThread(SYNCHRONIZE | THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread) continue;
        const ULONGLONG now = GetTickCount64();
        if (starts_in_driver(thread, query) && now < deadline)
            WaitForSingleObject(thread, static_cast<DWORD>(deadline - now));
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
}

}  // namespace

int play_sound(const char* path, bool loop) {
    note_sound_request(path != nullptr);
    return sndPlaySoundA(path, loop ? SND_ASYNC | SND_LOOP : SND_ASYNC);
}

int play_private_sound(PrivateFolder* folder, const char* name, bool loop) {
    char path[path_capacity];
    return path_in_folder(folder, name, path) ? play_sound(path, loop) : 0;
}

int wave_input_open(WaveInput** input, const WaveFormat& format) {
    WAVEFORMATEX wanted{};
    wanted.wFormatTag = format.format_tag;
    wanted.nChannels = format.channels;
    wanted.nSamplesPerSec = format.samples_per_second;
    wanted.nAvgBytesPerSec = format.average_bytes_per_second;
    wanted.nBlockAlign = format.block_align;
    wanted.wBitsPerSample = format.bits_per_sample;
    wanted.cbSize = format.extra_size;

    auto* opened = new (std::nothrow) WaveInput;
    if (!opened) return MMSYSERR_NOMEM;
    const MMRESULT result = waveInOpen(&opened->handle, WAVE_MAPPER, &wanted, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        delete opened;
        return static_cast<int>(result);
    }
    *input = opened;
    return 0;
}

int wave_input_prepare(WaveInput* input, WaveBuffer* buffer, uint32_t header_size) {
    if (header_size != wave_header_size) return MMSYSERR_INVALPARAM;
    input->header = WAVEHDR{};
    input->header.lpData = buffer->data;
    input->header.dwBufferLength = buffer->length;
    input->header.dwBytesRecorded = buffer->bytes_recorded;
    input->header.dwFlags = buffer->flags;
    const MMRESULT result = waveInPrepareHeader(input->handle, &input->header, sizeof(WAVEHDR));
    input->prepared = result == MMSYSERR_NOERROR;
    copy_back(input->header, buffer);
    return static_cast<int>(result);
}

int wave_input_add_buffer(WaveInput* input, WaveBuffer* buffer, uint32_t header_size) {
    if (header_size != wave_header_size) return MMSYSERR_INVALPARAM;
    const MMRESULT result = waveInAddBuffer(input->handle, &input->header, sizeof(WAVEHDR));
    copy_back(input->header, buffer);
    return static_cast<int>(result);
}

int wave_input_start(WaveInput* input) { return static_cast<int>(waveInStart(input->handle)); }

uint32_t wave_input_bytes_delivered(WaveInput* input, WaveBuffer* buffer) {
    copy_back(input->header, buffer);
    // The byte count is the device's to change until it marks the buffer done.
    return (buffer->flags & WHDR_DONE) ? input->header.dwBytesRecorded : 0;
}

int wave_input_stop(WaveInput* input) { return static_cast<int>(waveInStop(input->handle)); }

int wave_input_reset(WaveInput* input) { return static_cast<int>(waveInReset(input->handle)); }

int wave_input_close(WaveInput* input) {
    if (input->prepared) {
        // A buffer still queued would keep the device from closing.
        if (!(current_flags(input->header) & WHDR_DONE)) waveInReset(input->handle);
        waveInUnprepareHeader(input->handle, &input->header, sizeof(WAVEHDR));
    }
    const MMRESULT result = waveInClose(input->handle);
    delete input;
    return static_cast<int>(result);
}

// The recorder is the command interface's waveaudio device under the alias
// "capture": one per process, named in every command after the open.
struct Recorder {};

namespace {

Recorder the_alias;
constexpr unsigned reply_size = 80;

int send_command(const char* command, char* reply, unsigned size) {
    return static_cast<int>(mciSendStringA(command, reply, size, nullptr));
}

// What the device reports for `item` ("mode", "position"), or an empty
// reply when it reports nothing.
int query_status(const char* item, char (&reply)[reply_size]) {
    char command[32];
    std::snprintf(command, sizeof command, "status capture %s", item);
    reply[0] = '\0';
    return send_command(command, reply, reply_size);
}

}  // namespace

int recorder_open(Recorder** recorder, const char* format_path) {
    char command[path_capacity + 32];
    if (std::snprintf(command, sizeof command, "open %s alias capture", format_path) >= static_cast<int>(sizeof command))
        return MCIERR_PARAM_OVERFLOW;
    char reply[reply_size] = {};
    const int result = send_command(command, reply, reply_size);
    if (result == 0) *recorder = &the_alias;
    return result;
}

int recorder_record(Recorder*, uint32_t length_ms) {
    char command[64];
    std::snprintf(command, sizeof command, "record capture from 0 to %u", static_cast<unsigned>(length_ms));
    char reply[reply_size] = {};
    return send_command(command, reply, reply_size);
}

int recorder_stop(Recorder*) { return send_command("stop capture", nullptr, 0); }

int recorder_mode(Recorder*, bool* recording) {
    char mode[reply_size];
    const int result = query_status("mode", mode);
    if (result == 0) *recording = std::strcmp(mode, "recording") == 0;
    return result;
}

int recorder_position(Recorder*, uint64_t* position_ms) {
    char position[reply_size];
    const int result = query_status("position", position);
    if (result != 0) return result;
    // The reply is a number in the device's time format, milliseconds.
    char* end = nullptr;
    const unsigned long long value = std::strtoull(position, &end, 10);
    if (end == position || *end != '\0') return MCIERR_BAD_INTEGER;
    *position_ms = value;
    return 0;
}

int recorder_save(Recorder*, const char* path) {
    // Quoted, so that a path with blanks stays one argument.
    char command[path_capacity + 16];
    if (std::snprintf(command, sizeof command, "save capture \"%s\"", path) >= static_cast<int>(sizeof command))
        return MCIERR_PARAM_OVERFLOW;
    wait_for_driver_threads();
    return send_command(command, nullptr, 0);
}

int recorder_close(Recorder*) {
    wait_for_driver_threads();
    return send_command("close capture", nullptr, 0);
}

}  // namespace kelvra::platform
