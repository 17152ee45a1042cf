/*
 * One pass finds the peak, a second the stretch that reaches a quarter of it, and a third times
 * the rising zero crossings within that stretch.
 */
#include "tone_frequency.h"

#include <stdlib.h>

double tone_frequency(const int16_t* samples, size_t count, int32_t samplerate, int32_t* peak, size_t* span) {
    size_t i, first = 0, last = 0, crossings = 0;
    double first_crossing = 0, last_crossing = 0;
    int32_t loudest = 0, threshold;
    int found = 0;

    for (i = 0; i < count; ++i)
        if (abs(samples[i]) > loudest) loudest = abs(samples[i]);
    if (peak) *peak = loudest;
    if (span) *span = 0;
    threshold = loudest / 4;
    /* A peak below 4 divides down to 0, a threshold that even silence would reach; the span stays
       0 then. */
    if (threshold == 0) return 0;
    for (i = 0; i < count; ++i)
        if (abs(samples[i]) >= threshold) {
            if (!found) first = i;
            last = i;
            found = 1;
        }
    if (span) *span = last - first + 1;
    for (i = first + 1; i <= last; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) {
            /* Where the straight line between the two samples meets zero. */
            const double at = (double)(i - 1) + (double)-samples[i - 1] / (double)(samples[i] - samples[i - 1]);
            if (crossings == 0) first_crossing = at;
            last_crossing = at;
            ++crossings;
        }
    if (crossings < 3) return 0;
    /* Crossings bound one period fewer than their number: at 10.5, 110.5 and 210.5 with a rate of
       44100 they give 2 * 44100 / 200 = 441 Hz. */
    return (double)(crossings - 1) * samplerate / (last_crossing - first_crossing);
}
