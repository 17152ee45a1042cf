/* Writes what the synthesis functions produce over many parameter sets, and
   a few WAV files, so that two builds of the library can be compared sample
   for sample and byte for byte.
     synth_dump SAMPLES_FILE WAV_PREFIX
   SAMPLES_FILE holds records: int32 kind (-1 for sinewave), int32 count,
   then count int16 samples, all little-endian. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kelvra.h"

static const int32_t rates[] = {1, 7, 8000, 11025, 22050, 44100, 48000, 96000};
static const double frequencies[] = {0.5, 1.0, 50.0, 440.0, 1000.0, 3333.3, 12000.0, 22050.0};

static void put_record(FILE* out, int32_t kind, int32_t count, const int16_t* samples) {
    fwrite(&kind, sizeof kind, 1, out);
    fwrite(&count, sizeof count, 1, out);
    fwrite(samples, sizeof *samples, (size_t)count, out);
}

int main(int argc, char** argv) {
    enum { count = 2048 };
    static int16_t samples[count], right[count];
    static const double tone_amplitudes[] = {1.0, 100.0, 1000.0, 32767.0, 40000.0, 1.0e6};
    static const double phases[] = {0.0, 45.0, 90.0, 123.4};
    static const int32_t signal_amplitudes[] = {1, 1000, 32767, 40000};
    static const float second_frequencies[] = {2.0f, 440.0f, 5000.0f};
    size_t r, f, a, p, g;
    int32_t kind;
    FILE* out;
    char path[1024];

    if (argc != 3) return 2;
    out = fopen(argv[1], "wb");
    if (!out) return 1;

    for (r = 0; r < sizeof rates / sizeof *rates; ++r)
        for (f = 0; f < sizeof frequencies / sizeof *frequencies; ++f)
            for (a = 0; a < sizeof tone_amplitudes / sizeof *tone_amplitudes; ++a)
                for (p = 0; p < sizeof phases / sizeof *phases; ++p) {
                    sinewave(rates[r], count, samples, frequencies[f], tone_amplitudes[a], phases[p]);
                    put_record(out, -1, count, samples);
                }

    for (kind = 0; kind <= 6; ++kind)
        for (r = 0; r < sizeof rates / sizeof *rates; ++r)
            for (f = 0; f < sizeof frequencies / sizeof *frequencies; ++f)
                for (g = 0; g < sizeof second_frequencies / sizeof *second_frequencies; ++g)
                    for (a = 0; a < sizeof signal_amplitudes / sizeof *signal_amplitudes; ++a) {
                        const float params[2] = {(float)frequencies[f], second_frequencies[g]};
                        data(kind, count, rates[r], signal_amplitudes[a], params, samples);
                        put_record(out, kind, count, samples);
                    }

    /* An odd length: the signal's last sine comes on its own, not in a pair. */
    for (kind = -1; kind <= 6; ++kind) {
        const float params[2] = {440.0f, 5000.0f};
        if (kind < 0)
            sinewave(44100, count - 1, samples, 440.0, 32767.0, 45.0);
        else
            data(kind, count - 1, 44100, 32767, params, samples);
        put_record(out, kind, count - 1, samples);
    }
    if (fclose(out) != 0) return 1;

    /* WAV files of mono and stereo signals, odd sizes included. */
    {
        const float sweep[2] = {100.0f, 8000.0f};
        data(5, count, 44100, 20000, sweep, samples);
        sinewave(22050, count, right, 997.0, 30000.0, 10.0);
        snprintf(path, sizeof path, "%s-mono.wav", argv[2]);
        if (savewav16(path, 1, 44100, count, samples, samples) != 1) return 1;
        snprintf(path, sizeof path, "%s-stereo.wav", argv[2]);
        if (savewav16(path, 2, 22050, count, samples, right) != 1) return 1;
        snprintf(path, sizeof path, "%s-odd.wav", argv[2]);
        if (savewav16(path, 2, 7, 3, samples, right) != 1) return 1;
        snprintf(path, sizeof path, "%s-empty.wav", argv[2]);
        if (savewav16(path, 1, 8000, 0, samples, samples) != 1) return 1;
    }
    return 0;
}
