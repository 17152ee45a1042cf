// The stop at unload runs on a thread of the system's pool, from a one-shot
// timer, once the loader lock is free: by then the module is unmapped. So
// the timer's callback is not code of the module but a few instructions
// copied into a page of their own. Called as the WAITORTIMERCALLBACK it is,
// it calls sndPlaySoundA(NULL, SND_ASYNC), deletes its timer and leaves
// through VirtualFree of its own page, which returns straight to the pool:
// nothing is left behind, and nothing of the module runs after the unload.
#include <windows.h>
#include <mmsystem.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <new>

#include "sound_at_unload.h"

namespace kelvra::platform {
namespace {

std::atomic<bool> sound_may_play{false};

// What the callback is handed. Its code reads the fields at these offsets.
struct StopBlock {
    UINT(WINAPI* play)(LPCSTR, UINT);
    BOOL(WINAPI* delete_timer)(HANDLE, HANDLE, HANDLE);
    BOOL(WINAPI* free_pages)(LPVOID, SIZE_T, DWORD);
    HANDLE timer;
    void* pages;
};
constexpr std::size_t slot = sizeof(void*);
static_assert(offsetof(StopBlock, delete_timer) == slot && offsetof(StopBlock, free_pages) == 2 * slot &&
                  offsetof(StopBlock, timer) == 3 * slot && offsetof(StopBlock, pages) == 4 * slot,
              "the offsets the callback's code reads");
static_assert(SND_ASYNC == 1 && MEM_RELEASE == 0x8000, "the values the callback's code passes");

#if defined(_WIN64)
// rcx: the block. Shadow space for the two calls, then VirtualFree in place
// of the return, with the pool's own return address and shadow space.
constexpr unsigned char stop_code[] = {
    0x53,                                // push rbx
    0x48, 0x83, 0xEC, 0x20,              // sub rsp, 32
    0x48, 0x89, 0xCB,                    // mov rbx, rcx
    0x31, 0xC9,                          // xor ecx, ecx            ; no path: the stop
    0xBA, 0x01, 0x00, 0x00, 0x00,        // mov edx, SND_ASYNC
    0xFF, 0x13,                          // call [rbx]              ; sndPlaySoundA
    0x31, 0xC9,                          // xor ecx, ecx            ; the default timer queue
    0x48, 0x8B, 0x53, 0x18,              // mov rdx, [rbx+24]       ; the timer
    0x45, 0x31, 0xC0,                    // xor r8d, r8d            ; no completion event
    0xFF, 0x53, 0x08,                    // call [rbx+8]            ; DeleteTimerQueueTimer
    0x48, 0x8B, 0x4B, 0x20,              // mov rcx, [rbx+32]       ; the pages
    0x31, 0xD2,                          // xor edx, edx
    0x41, 0xB8, 0x00, 0x80, 0x00, 0x00,  // mov r8d, MEM_RELEASE
    0x48, 0x8B, 0x43, 0x10,              // mov rax, [rbx+16]       ; VirtualFree
    0x48, 0x83, 0xC4, 0x20,              // add rsp, 32
    0x5B,                                // pop rbx
    0xFF, 0xE0,                          // jmp rax
};
#else
// stdcall: [esp+4] the block, [esp+8] the flag; the callback removes 8
// bytes of arguments. VirtualFree removes 12, so its frame starts one slot
// lower, with the pool's return address moved there.
constexpr unsigned char stop_code[] = {
    0x8B, 0x4C, 0x24, 0x04,                          // mov ecx, [esp+4]    ; the block
    0x51,                                            // push ecx
    0x6A, 0x01,                                      // push SND_ASYNC
    0x6A, 0x00,                                      // push 0              ; no path: the stop
    0xFF, 0x11,                                      // call [ecx]          ; sndPlaySoundA
    0x8B, 0x0C, 0x24,                                // mov ecx, [esp]
    0x6A, 0x00,                                      // push 0              ; no completion event
    0xFF, 0x71, 0x0C,                                // push [ecx+12]       ; the timer
    0x6A, 0x00,                                      // push 0              ; the default timer queue
    0xFF, 0x51, 0x04,                                // call [ecx+4]        ; DeleteTimerQueueTimer
    0x59,                                            // pop ecx
    0x8B, 0x04, 0x24,                                // mov eax, [esp]      ; the pool's return address
    0x83, 0xEC, 0x04,                                // sub esp, 4
    0x89, 0x04, 0x24,                                // mov [esp], eax
    0x8B, 0x51, 0x10,                                // mov edx, [ecx+16]   ; the pages
    0x89, 0x54, 0x24, 0x04,                          // mov [esp+4], edx
    0xC7, 0x44, 0x24, 0x08, 0x00, 0x00, 0x00, 0x00,  // mov dword [esp+8], 0
    0xC7, 0x44, 0x24, 0x0C, 0x00, 0x80, 0x00, 0x00,  // mov dword [esp+12], MEM_RELEASE
    0xFF, 0x61, 0x08,                                // jmp [ecx+8]         ; VirtualFree
};
#endif

// Armed this far off first, and brought forward once the block holds the
// timer, so that the callback always finds the timer it is to delete.
constexpr DWORD far_off_ms = 24u * 60u * 60u * 1000u;

template <typename Function>
Function function_in(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

void note_sound_request(bool plays) { sound_may_play = plays; }

void stop_sound_after_unload() {
    if (!sound_may_play) return;
    HMODULE winmm = nullptr;
    // winmm must outlive the module that imported it for as long as the stop runs.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN, "winmm.dll", &winmm)) return;
    const HMODULE kernel = GetModuleHandleA("kernel32.dll");
    // Taken from the system modules themselves: an import stub would be
    // code of this module.
    const StopBlock functions{function_in<decltype(StopBlock::play)>(winmm, "sndPlaySoundA"),
                              function_in<decltype(StopBlock::delete_timer)>(kernel, "DeleteTimerQueueTimer"),
                              function_in<decltype(StopBlock::free_pages)>(kernel, "VirtualFree"), nullptr, nullptr};
    if (!functions.play || !functions.delete_timer || !functions.free_pages) return;

    // One page of code, made executable and no longer writable, then one of data.
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const SIZE_T page = system.dwPageSize;
    auto* pages = static_cast<unsigned char*>(VirtualAlloc(nullptr, 2 * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (!pages) return;
    std::memcpy(pages, stop_code, sizeof stop_code);
    auto* block = new (pages + page) StopBlock(functions);
    block->pages = pages;
    DWORD was = 0;
    if (!VirtualProtect(pages, page, PAGE_EXECUTE_READ, &was) ||
        !FlushInstructionCache(GetCurrentProcess(), pages, sizeof stop_code)) {
        VirtualFree(pages, 0, MEM_RELEASE);
        return;
    }
    const auto callback = reinterpret_cast<WAITORTIMERCALLBACK>(reinterpret_cast<void*>(pages));
    HANDLE timer = nullptr;
    if (!CreateTimerQueueTimer(&timer, nullptr, callback, block, far_off_ms, 0, WT_EXECUTEONLYONCE)) {
        VirtualFree(pages, 0, MEM_RELEASE);
        return;
    }
    block->timer = timer;
    if (!ChangeTimerQueueTimer(nullptr, timer, 0, 0)) {
        // Not yet due, so no callback runs: the deletion returns at once.
        DeleteTimerQueueTimer(nullptr, timer, INVALID_HANDLE_VALUE);
        VirtualFree(pages, 0, MEM_RELEASE);
    }
}

}  // namespace kelvra::platform
