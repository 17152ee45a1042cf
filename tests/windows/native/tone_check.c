/* Checks what a raw recording (signed 16-bit little-endian mono) holds.
     tone_check FILE SAMPLERATE HZ TOLERANCE_PERCENT MIN_TONE_SECONDS [FROM_BYTE TO_BYTE]
   HZ > 0: a tone of that frequency, within the tolerance, lasting at least
   MIN_TONE_SECONDS. HZ = 0: silence. Only the bytes from FROM_BYTE to
   TO_BYTE count when given. Prints what it measured; exit 0 when the
   recording holds what was asked. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

#include "../tone_frequency.h"

enum { silence_peak = 64 };

int main(int argc, char** argv) {
    FILE* in;
    int16_t* samples;
    long size, from = 0;
    size_t count, span = 0;
    int32_t rate, peak = 0;
    double expected, tolerance, min_seconds, measured, seconds;

    if (argc != 6 && argc != 8) return 2;
    rate = atoi(argv[2]);
    expected = atof(argv[3]);
    tolerance = atof(argv[4]);
    min_seconds = atof(argv[5]);
    in = fopen(argv[1], "rb");
    if (!in || fseek(in, 0, SEEK_END) != 0 || (size = ftell(in)) < 0) {
        fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    if (argc == 8) {
        from = atol(argv[6]) & ~1L; /* whole samples */
        if (atol(argv[7]) < size) size = atol(argv[7]);
        if (from > size) from = size;
        size -= from;
    }
    if (fseek(in, from, SEEK_SET) != 0) return 1;
    count = (size_t)size / 2;
    samples = malloc(count * 2 + 2);
    if (!samples || fread(samples, 2, count, in) != count) return 1;
    fclose(in);
    measured = tone_frequency(samples, count, rate, &peak, &span);
    seconds = (double)span / rate;
    if (expected == 0) {
        printf("%s: peak %d over %.2f s (expected silence)\n", argv[1], peak, (double)count / rate);
        return count > 0 && peak <= silence_peak ? 0 : 1;
    }
    printf("%s: %.1f Hz (expected %.1f), peak %d, tone for %.2f s of %.2f s\n", argv[1], measured, expected, peak,
           seconds, (double)count / rate);
    return fabs(measured - expected) <= expected * tolerance / 100.0 && seconds >= min_seconds ? 0 : 1;
}
