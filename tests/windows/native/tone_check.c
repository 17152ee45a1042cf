/* Checks the tone in a raw recording (signed 16-bit little-endian mono).
     tone_check FILE SAMPLERATE EXPECTED_HZ TOLERANCE_PERCENT [SKIP_SECONDS]
   Prints the measured frequency and peak; exit 0 when within tolerance. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "../tone_frequency.h"

int main(int argc, char** argv) {
    FILE* in;
    int16_t* samples;
    long size;
    size_t count, skip;
    int32_t rate, peak = 0;
    double expected, tolerance, measured;

    if (argc < 5) return 2;
    rate = atoi(argv[2]);
    expected = atof(argv[3]);
    tolerance = atof(argv[4]);
    skip = argc > 5 ? (size_t)(atof(argv[5]) * rate) : 0;
    in = fopen(argv[1], "rb");
    if (!in || fseek(in, 0, SEEK_END) != 0 || (size = ftell(in)) < 0 || fseek(in, 0, SEEK_SET) != 0) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    count = (size_t)size / 2;
    samples = malloc(count * 2 + 2);
    if (!samples || fread(samples, 2, count, in) != count) return 1;
    fclose(in);
    if (skip > count) skip = count;
    measured = tone_frequency(samples + skip, count - skip, rate, &peak);
    printf("%s: %.1f Hz (expected %.1f), peak %d, %.2f s\n", argv[1], measured, expected, peak,
           (double)count / rate);
    return fabs(measured - expected) <= expected * tolerance / 100.0 ? 0 : 1;
}
