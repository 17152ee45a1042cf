/* Adds the monotonic clock's seconds and nanoseconds into one double. */
#define _POSIX_C_SOURCE 200809L
#include <time.h>

#include "wall_clock.h"

double wall_seconds(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}
