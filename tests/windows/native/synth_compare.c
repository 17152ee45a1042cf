/* Compares two synthesis dumps of synth_dump, sample for sample.
     synth_compare LINUX_FILE WINDOWS_FILE
   Prints, per kind, how many samples differ. Every build computes every
   kind with the same correctly rounded routines, so every sample must be
   identical. Exit 0 when so. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

enum { kinds = 8 }; /* slot 0: sinewave; slots 1-7: data kinds 0-6 */

static int read_i32(FILE* in, int32_t* v) { return fread(v, sizeof *v, 1, in) == 1; }

int main(int argc, char** argv) {
    static const char* names[kinds] = {"sinewave", "noise", "sine", "square", "triangle",
                                       "product", "linear sweep", "log sweep"};
    unsigned long long total[kinds] = {0}, differing[kinds] = {0}, largest[kinds] = {0};
    unsigned long long all = 0, all_differing = 0;
    int failed = 0, k;
    FILE *a, *b;

    if (argc != 3) return 2;
    a = fopen(argv[1], "rb");
    b = fopen(argv[2], "rb");
    if (!a || !b) {
        fprintf(stderr, "cannot open the dumps\n");
        return 1;
    }
    for (;;) {
        int32_t kind_a, kind_b, count_a, count_b, i;
        const int more_a = read_i32(a, &kind_a), more_b = read_i32(b, &kind_b);
        if (!more_a && !more_b) break;
        if (more_a != more_b || !read_i32(a, &count_a) || !read_i32(b, &count_b) || kind_a != kind_b ||
            count_a != count_b || kind_a < -1 || kind_a > 6 || count_a < 0) {
            fprintf(stderr, "the dumps have different layouts\n");
            return 1;
        }
        k = kind_a + 1;
        for (i = 0; i < count_a; ++i) {
            int16_t sa, sb;
            unsigned step;
            if (fread(&sa, 2, 1, a) != 1 || fread(&sb, 2, 1, b) != 1) {
                fprintf(stderr, "a dump ends early\n");
                return 1;
            }
            step = (uint16_t)(sa - sb);
            if (step > 32768) step = 65536 - step; /* samples wrap: compare around the circle */
            ++total[k];
            if (step) {
                ++differing[k];
                if (step > largest[k]) largest[k] = step;
            }
        }
    }
    for (k = 0; k < kinds; ++k) {
        const int ok = differing[k] == 0;
        printf("%-13s %llu of %llu samples differ (largest step %llu)%s\n", names[k], differing[k], total[k],
               largest[k], ok ? "" : "  FAIL");
        failed |= !ok;
        all += total[k];
        all_differing += differing[k];
    }
    printf("all           %llu of %llu samples differ\n", all_differing, all);
    return failed;
}
