// The module's Windows entry. The C++ runtime has constructed the module's
// objects (the application object among them) before this runs, and destroys
// them after. The library's own: the TLS slot of the per-thread noise state,
// taken at load (no slot, no load) and given back at unload, and the sound
// that plays, which stops once a host has freed the module (at process exit
// the system ends every sound with the process). Threads have nothing to
// release: their state lives in the slot. The player, the input and the
// command interface run on threads of the multimedia services, in their own
// code, and the library hands them no callback; the stop at unload runs
// code of its own outside the module: nothing of the module runs after
// the unload.
#include <windows.h>

#include "../platform/win32/thread_slot.h"
#include "../platform/winmm/sound_at_unload.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) return kelvra::platform::take_thread_slot() ? TRUE : FALSE;
    if (reason == DLL_PROCESS_DETACH) {
        // Freed by the host, not ended with the process.
        if (!reserved) kelvra::platform::stop_sound_after_unload();
        kelvra::platform::release_thread_slot();
    }
    return TRUE;
}
