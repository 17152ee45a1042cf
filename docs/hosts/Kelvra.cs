// kelvra's ten functions for C# (P/Invoke). "kelvra" is kelvra.dll on
// Windows (the x86 DLL in a 32-bit process, the x64 DLL in a 64-bit one)
// and libkelvra.so under Mono on Linux. Sample buffers are short[] of at
// least the counts given; paths are 8-bit strings in the ANSI code page.
using System.Runtime.InteropServices;

public static class Kelvra
{
    const string Library = "kelvra";

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
    public static extern int openwav(string filename, out int channels, out int samplerate, out int frames,
                                     int maxframes, [Out] short[] left, [Out] short[] right);

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
    public static extern int savewav16(string filename, int channels, int samplerate, int frames,
                                       short[] left, short[] right);

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
    public static extern int stopplay();

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
    public static extern int Playfile(string filename, int mode);

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
    public static extern int playmono(int mode, int samplerate, int frames, short[] left);

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
    public static extern int playstero(int mode, int samplerate, int frames, short[] left, short[] right);

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
    public static extern int recording(int samplerate, int count, [Out] short[] buffer);

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
    public static extern void sinewave(int samplerate, int count, [Out] short[] buffer,
                                       double frequency, double amplitude, double phase);

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, ExactSpelling = true)]
    public static extern void data(int kind, int count, int samplerate, int amplitude,
                                   float[] @params, [Out] short[] buffer);

    [DllImport(Library, CallingConvention = CallingConvention.StdCall, CharSet = CharSet.Ansi, ExactSpelling = true)]
    public static extern int Recordflie(string filename, int samplerate, int samples);
}
