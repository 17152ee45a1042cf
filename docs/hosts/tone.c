/* tone.c: a whole host program. It writes one second of 440 Hz, plays it
   once and waits for it: the sound plays in the background and ends with
   the process. Built against the import library of the program's bitness,
   with kelvra.dll beside the program when it runs:
     MinGW:     i686-w64-mingw32-gcc tone.c -Iinclude -Lx86 -lkelvra -o tone.exe
     Microsoft: cl tone.c /Iinclude x86\kelvra.lib
   (x86_64-w64-mingw32-gcc and x64\ for 64-bit). */
#include <windows.h>

#include <stdio.h>

#include <kelvra.h>

int main(void) {
    static int16_t tone[22050];

    sinewave(22050, 22050, tone, 440.0, 8000.0, 0.0);
    if (savewav16("tone.wav", 1, 22050, 22050, tone, tone) != 1) {
        puts("tone.wav cannot be written");
        return 1;
    }
    if (Playfile("tone.wav", 1) == 0) {
        puts("no sound device, or the sound service refused");
        return 0;
    }
    Sleep(1100); /* the second of sound, and a margin */
    stopplay();
    puts("played tone.wav");
    return 0;
}
