// Calls kelvra through the C# declarations of the host guide
// (docs/hosts/Kelvra.cs) and checks what comes back, so that every
// parameter is seen to arrive where the library reads it.
using System;
using System.IO;

static class KelvraHostCheck
{
    static int passed, failed;

    static void Check(string what, bool ok)
    {
        if (ok) passed++;
        else { failed++; Console.WriteLine("FAILED: " + what); }
    }

    static bool Same(short[] actual, short[] expected)
    {
        if (actual.Length < expected.Length) return false;
        for (int i = 0; i < expected.Length; i++)
            if (actual[i] != expected[i]) return false;
        return true;
    }

    static int Main(string[] args)
    {
        string folder = args.Length > 0 ? args[0] : Path.GetTempPath();

        var tone = new short[4];
        Kelvra.sinewave(8000, 4, tone, 1000.0, 1000.0, 0.0);
        Check("sinewave", Same(tone, new short[] { 0, 707, 1000, 707 }));

        var triangle = new short[8];
        Kelvra.data(3, 8, 8, 100, new float[] { 1.0f, 0.0f }, triangle);
        Check("data triangle", Same(triangle, new short[] { -100, -50, 0, 50, 100, 50, 0, -50 }));

        var noise = new short[1];
        Kelvra.data(0, 1, 0, 100, new float[] { 0.0f, 0.0f }, noise);
        Check("data noise, first sample of a thread", noise[0] == 16);

        string path = Path.Combine(folder, "csharp-host.wav");
        var right = new short[] { 5, -6, 7, -8 };
        Check("savewav16", Kelvra.savewav16(path, 2, 22050, 4, tone, right) == 1);
        var readLeft = new short[4];
        var readRight = new short[4];
        Check("openwav", Kelvra.openwav(path, out int channels, out int samplerate, out int frames, 4,
                                        readLeft, readRight) == 1);
        Check("openwav format", channels == 2 && samplerate == 22050 && frames == 4);
        Check("openwav samples", Same(readLeft, tone) && Same(readRight, right));
        File.Delete(path);
        Check("openwav of a missing file", Kelvra.openwav(path, out channels, out samplerate, out frames, 4,
                                                          readLeft, readRight) == -1);

        // A quote cannot travel inside the save command: refused before any recording.
        Check("Recordflie refuses a quote", Kelvra.Recordflie("bad\"name.wav", 11025, 512) == 0);
        // Sound calls only report their status here: there may be no device.
        int status = Kelvra.recording(44100, 0, new short[1]);
        Check("recording status", status == 0 || (status >= 3 && status <= 6));
        Kelvra.Playfile(Path.Combine(folder, "no-such-file.wav"), 1);
        Kelvra.playmono(1, 8000, 4, tone);
        Kelvra.playstero(1, 8000, 4, tone, right);
        Kelvra.stopplay();

        Console.WriteLine("csharp: {0} passed, {1} failed", passed, failed);
        return failed == 0 ? 0 : 1;
    }
}
