/* Checks that a raw recording (signed 16-bit little-endian mono) holds a
   run of tones in the order given, each for long enough.
     tone_sequence FILE SAMPLERATE FROM_BYTE TO_BYTE HZ:MIN_SECONDS[:MAX_SECONDS]...
   The recording is cut into short windows; each loud window is put to the
   tone of the list nearest its frequency (within 3 %), others count for
   none. Each tone must be heard for MIN_SECONDS in all, and no longer than
   MAX_SECONDS when given (a sound that should have stopped); the tones with
   a MIN_SECONDS above 0 must first sound in the order listed (a tone with
   0 may go unheard: it was replaced too soon to tell). Prints what it
   heard; exit 0 when the recording holds what was asked. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "../tone_frequency.h"

enum { window = 2048, hop = 1024, loud = 1000, max_tones = 32 };

int main(int argc, char** argv) {
    FILE* in;
    int16_t* samples;
    long from, to, size;
    size_t count, start;
    int32_t rate;
    int tones, i, failed = 0;
    double hz[max_tones], min_seconds[max_tones], max_seconds[max_tones], heard[max_tones] = {0};
    long first_window[max_tones];
    long previous_first = -1;

    if (argc < 6 || argc - 5 > max_tones) return 2;
    rate = atoi(argv[2]);
    from = atol(argv[3]) & ~1L;
    to = atol(argv[4]);
    tones = argc - 5;
    for (i = 0; i < tones; ++i) {
        max_seconds[i] = 1e9;
        if (sscanf(argv[5 + i], "%lf:%lf:%lf", &hz[i], &min_seconds[i], &max_seconds[i]) < 2) return 2;
        first_window[i] = -1;
    }
    in = fopen(argv[1], "rb");
    if (!in || fseek(in, 0, SEEK_END) != 0 || (size = ftell(in)) < 0) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    if (to > size) to = size;
    if (from > to) from = to;
    count = (size_t)(to - from) / 2;
    samples = malloc(count * 2 + 2);
    if (!samples || fseek(in, from, SEEK_SET) != 0 || fread(samples, 2, count, in) != count) return 1;
    fclose(in);

    for (start = 0; start + window <= count; start += hop) {
        int32_t peak = 0;
        const double measured = tone_frequency(samples + start, window, rate, &peak, NULL);
        int nearest = -1;
        if (peak < loud) continue;
        for (i = 0; i < tones; ++i)
            if (fabs(measured - hz[i]) <= hz[i] * 0.03 &&
                (nearest < 0 || fabs(measured - hz[i]) < fabs(measured - hz[nearest])))
                nearest = i;
        if (nearest < 0) continue;
        heard[nearest] += (double)hop / rate;
        if (first_window[nearest] < 0) first_window[nearest] = (long)(start / hop);
    }
    for (i = 0; i < tones; ++i) {
        const int in_order = min_seconds[i] == 0 || (first_window[i] >= 0 && first_window[i] > previous_first);
        const int long_enough = heard[i] >= min_seconds[i] && heard[i] <= max_seconds[i];
        printf("%7.1f Hz: heard %.2f s (%.2f to %.2f), first at %.2f s%s\n", hz[i], heard[i], min_seconds[i],
               max_seconds[i] < 1e9 ? max_seconds[i] : INFINITY,
               first_window[i] < 0 ? -1.0 : (double)first_window[i] * hop / rate,
               in_order && long_enough ? "" : "   <-- not as asked");
        failed += !(in_order && long_enough);
        if (min_seconds[i] > 0 && first_window[i] >= 0) previous_first = first_window[i];
    }
    free(samples);
    return failed == 0 ? 0 : 1;
}
