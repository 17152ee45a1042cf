// The module's Windows entry. The C++ runtime has constructed the module's
// objects (the application object among them) before this runs, and destroys
// them after; per-thread state is released by the runtime's own TLS
// callbacks. The library itself has nothing to do at load or unload.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
