/*
 * Divides the performance counter's ticks by their frequency to get seconds.
 */
#include <windows.h>

#include "wall_clock.h"

double wall_seconds(void) {
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}
