/* tone_msvc.c: tone.c for a Microsoft-style toolchain without the C runtime
   (clang and lld-link here; cl and link /NODEFAULTLIB alike). It links
   kelvra.lib, which lld-link and link.exe take under their default /SAFESEH,
   and a kernel32.lib made from kernel32.def with llvm-dlltool, which is as
   clean; MinGW's import libraries are not. Exits 0 whether or not a sound
   device took the tone.
     llvm-dlltool -m i386 -k -d kernel32.def -l kernel32.lib
     clang --target=i686-pc-windows-msvc -ffreestanding -fno-stack-protector -O2 -Iinclude \
       -c tone_msvc.c -o tone_msvc.obj
     lld-link /entry:host_main /subsystem:console /nodefaultlib tone_msvc.obj x86/kelvra.lib kernel32.lib
   For 64-bit: -m i386:x86-64 with the @4 suffixes of kernel32.def removed,
   --target=x86_64-pc-windows-msvc, and x64/kelvra.lib. */
#include <kelvra.h>

__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);
__declspec(dllimport) void __stdcall Sleep(unsigned long milliseconds);

/* The compiler marks floating point in use with this symbol; the C runtime,
   absent here, would define it. */
int _fltused;

void host_main(void) {
    static int16_t tone[22050];

    sinewave(22050, 22050, tone, 440.0, 8000.0, 0.0);
    if (savewav16("tone.wav", 1, 22050, 22050, tone, tone) != 1) ExitProcess(1);
    if (Playfile("tone.wav", 1) != 0) {
        Sleep(1100); /* the sound plays in the background and ends with the process */
        stopplay();
    }
    ExitProcess(0);
}
