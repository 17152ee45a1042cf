/* Times sinewave and every kind of data on 10 M samples, each call timed
   alone and the best of ROUNDS kept, and prints one line per signal:
     NAME SECONDS
   Built against libkelvra.so and against both kelvra.dll, so that one run
   of scripts/bench-dll.sh sets the three side by side.
     signal_timing ROUNDS */
#include <stdio.h>
#include <stdlib.h>

#include "kelvra.h"
#include "wall_clock.h"

enum { samples = 10000000 };

struct Signal {
    const char* name;
    int32_t kind; /* -1: sinewave */
    int32_t rate, amplitude;
    float params[2];
};

/* The signals of the native benchmark, plus a triangle of many periods per
   sample, whose whole periods are large numbers, and the structural tones
   whose samples land on whole numbers: 1 kHz at 8 kHz, a quarter and an
   eighth of the rate. */
static const struct Signal signals[] = {
    {"sinewave", -1, 44100, 20000, {440.0f, 30.0f}},
    {"noise", 0, 44100, 8000, {0.0f, 0.0f}},
    {"sine", 1, 44100, 20000, {440.0f, 30.0f}},
    {"square", 2, 44100, 20000, {440.0f, 0.0f}},
    {"triangle", 3, 44100, 20000, {440.0f, 0.0f}},
    {"triangle-fast", 3, 3, 2000000000, {1.0e9f, 0.0f}},
    {"product", 4, 44100, 20000, {440.0f, 3.0f}},
    {"linear-sweep", 5, 44100, 20000, {100.0f, 8000.0f}},
    {"log-sweep", 6, 44100, 20000, {100.0f, 8000.0f}},
    {"peaks-1k-at-8k", -1, 8000, 1000, {1000.0f, 0.0f}},
    {"peaks-fs/4", -1, 44100, 32767, {11025.0f, 0.0f}},
    {"peaks-fs/8", 1, 48000, 20000, {6000.0f, 0.0f}},
};

static void compute(const struct Signal* s, int16_t* buffer) {
    if (s->kind < 0)
        sinewave(s->rate, samples, buffer, s->params[0], s->amplitude, s->params[1]);
    else
        data(s->kind, samples, s->rate, s->amplitude, s->params, buffer);
}

int main(int argc, char** argv) {
    const size_t count = sizeof signals / sizeof *signals;
    int16_t* buffer = malloc(samples * sizeof *buffer);
    double best[sizeof signals / sizeof *signals];
    int rounds, r;
    size_t i;

    if (argc != 2 || (rounds = atoi(argv[1])) < 1 || !buffer) return 2;
    for (i = 0; i < count; ++i) best[i] = 1e30;
    /* Rounds go over every signal in turn, so that a slow moment of the
       machine costs one signal one round, not one signal all of them. */
    for (r = 0; r < rounds; ++r)
        for (i = 0; i < count; ++i) {
            const double start = wall_seconds();
            double took;
            compute(&signals[i], buffer);
            took = wall_seconds() - start;
            if (took < best[i]) best[i] = took;
        }
    for (i = 0; i < count; ++i) printf("%s %.6f\n", signals[i].name, best[i]);
    free(buffer);
    return 0;
}
