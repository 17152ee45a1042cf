/* Uses an installed kelvra from plain C: the header's version against the
   package's (EXPECTED_VERSION, given by the build), a tone, a square wave,
   and a stereo file written and read back. Exits 1 on a wrong result.
   Usage: kelvra_consumer [SCRATCH.wav] */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <kelvra.h>

/* Counted rather than ending the run, so one run reports every mismatch; main turns a nonzero
   count into exit status 1. */
static int failures = 0;

static void expect(int ok, const char* what) {
    if (!ok) {
        fprintf(stderr, "kelvra_consumer: %s\n", what);
        ++failures;
    }
}

#define TEXT(x) #x
/* The extra level matters: # in TEXT takes its argument unexpanded, but VERSION_OF expands its own
   arguments first. Parts 1, 2 and 3 become "1" "." "2" "." "3", which the compiler joins into
   "1.2.3". */
#define VERSION_OF(major, minor, patch) TEXT(major) "." TEXT(minor) "." TEXT(patch)

static void check_version(void) {
    expect(strcmp(KELVRA_VERSION_STRING,
                  VERSION_OF(KELVRA_VERSION_MAJOR, KELVRA_VERSION_MINOR, KELVRA_VERSION_PATCH)) == 0,
           "KELVRA_VERSION_STRING differs from its parts");
    /* The message is joined at compile time, so the build must define EXPECTED_VERSION as a quoted
       string literal, not bare digits. */
    expect(strcmp(KELVRA_VERSION_STRING, EXPECTED_VERSION) == 0,
           "the header's version is not the package's: " KELVRA_VERSION_STRING " vs " EXPECTED_VERSION);
}

static void check_sinewave(void) {
    /* 1 kHz at 8 kHz: a quarter turn per sample, truncated toward zero. */
    const int16_t expected[4] = {0, 707, 1000, 707};
    int16_t tone[4] = {0};
    /* Sample 1 is 1000 times the sine of 45 degrees, 707.1, stored as 707. */
    sinewave(8000, 4, tone, 1000.0, 1000.0, 0.0);
    expect(memcmp(tone, expected, sizeof tone) == 0, "sinewave gives the wrong samples");
}

static void check_square(void) {
    const int16_t expected[8] = {100, 100, 100, 100, -100, -100, -100, -100};
    const float params[2] = {1.0f, 0.0f};
    int16_t square[8] = {0};
    data(2, 8, 8, 100, params, square);
    expect(memcmp(square, expected, sizeof square) == 0, "data kind 2 gives the wrong samples");
}

static void check_round_trip(const char* path) {
    /* An enum constant keeps these true arrays in C, where a const int would make their length
       variable. */
    enum { frames = 100 };
    int16_t left[frames], right[frames], left_read[frames], right_read[frames];
    int32_t channels = 0, rate = 0, stored = 0;
    sinewave(22050, frames, left, 440.0, 12000.0, 0.0);
    /* Another frequency, amplitude and phase than the left channel, so swapped or duplicated
       channels fail the comparison. */
    sinewave(22050, frames, right, 660.0, -9000.0, 45.0);

    expect(savewav16(path, 2, 22050, frames, left, right) == 1, "savewav16 failed");
    expect(openwav(path, &channels, &rate, &stored, frames, left_read, right_read) == 1, "openwav failed");
    expect(channels == 2 && rate == 22050 && stored == frames, "openwav reports the wrong format");
    expect(memcmp(left, left_read, sizeof left) == 0 && memcmp(right, right_read, sizeof right) == 0,
           "the samples read differ from those written");

    /* Binary mode makes the offset at the end a byte count. If the file can't be opened, size
       stays -1 and the check below fails. */
    FILE* file = fopen(path, "rb");
    long size = -1;
    if (file) {
        fseek(file, 0, SEEK_END);
        size = ftell(file);
        fclose(file);
    }
    /* Two 16-bit channels take 4 bytes a frame, so 100 frames give 444 bytes. */
    expect(size == 44 + 4 * frames, "the file is not 44 header bytes plus the samples");
    remove(path);
}

int main(int argc, char** argv) {
    check_version();
    check_sinewave();
    check_square();
    check_round_trip(argc > 1 ? argv[1] : "kelvra-consumer.wav");
    if (failures) return 1;
    printf("kelvra_consumer: ok\n");
    return 0;
}
