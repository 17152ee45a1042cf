// Tone.cs: a whole host program over Kelvra.cs. It writes one second of
// 440 Hz, plays it once and waits for it: the sound plays in the background
// and ends with the process.
//   Windows: csc Tone.cs Kelvra.cs, with kelvra.dll of the process's bitness
//            beside Tone.exe (x86 for "Prefer 32-bit").
//   Mono:    mcs Tone.cs Kelvra.cs && LD_LIBRARY_PATH=/usr/local/lib mono Tone.exe
//            (Mono looks for libkelvra.so on the loader's path; a library
//            installed under /usr needs no LD_LIBRARY_PATH).
using System;
using System.Threading;

public static class Tone
{
    public static int Main()
    {
        var tone = new short[22050];
        Kelvra.sinewave(22050, tone.Length, tone, 440.0, 8000.0, 0.0);
        if (Kelvra.savewav16("tone.wav", 1, 22050, tone.Length, tone, tone) != 1)
        {
            Console.WriteLine("tone.wav cannot be written");
            return 1;
        }
        if (Kelvra.Playfile("tone.wav", 1) == 0)
        {
            Console.WriteLine("no sound device, or the sound service refused");
            return 0;
        }
        Thread.Sleep(1100); // the second of sound, and a margin
        Kelvra.stopplay();
        Console.WriteLine("played tone.wav");
        return 0;
    }
}
