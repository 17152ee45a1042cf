// The module's Windows entry. The C++ runtime has constructed the module's
// objects (the application object among them) before this runs, and destroys
// them after. The one thing of the library's own is the TLS slot of the
// per-thread noise state: taken at load (no slot, no load) and given back
// at unload. Threads have nothing to release: their state lives in the slot.
#include <windows.h>

#include "../platform/win32/thread_slot.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) return kelvra::platform::take_thread_slot() ? TRUE : FALSE;
    if (reason == DLL_PROCESS_DETACH) kelvra::platform::release_thread_slot();
    return TRUE;
}
