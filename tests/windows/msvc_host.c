/* A host built as a Microsoft toolchain builds one: compiled for the
   *-pc-windows-msvc target and linked by lld-link, with its default /SAFESEH
   on 32-bit Windows, against kelvra.lib alone. It carries no C runtime: its
   entry calls the library and exits with the number of failed checks. */
#include <stdint.h>

#include "kelvra.h"

__declspec(dllimport) void __stdcall ExitProcess(unsigned int status);
__declspec(dllimport) int __stdcall DeleteFileA(const char* path);

/* The compiler marks floating point in use with this symbol; the C runtime,
   absent here, would define it. */
int _fltused;

static unsigned failures;

static void expect_samples(const int16_t* actual, const int16_t* expected, int count) {
    int i;
    for (i = 0; i < count; ++i)
        if (actual[i] != expected[i]) {
            ++failures;
            return;
        }
}

static void expect(int condition) { failures += !condition; }

void host_main(void) {
    static const int16_t tone_expected[4] = {0, 707, 1000, 707};
    static const int16_t triangle_expected[8] = {-100, -50, 0, 50, 100, 50, 0, -50};
    static const float triangle_params[2] = {1.0f, 0.0f};
    static const float no_params[2] = {0.0f, 0.0f};
    int16_t tone[4], triangle[8], noise[1], left[4], right[4];
    int32_t channels = 0, rate = 0, frames = 0;

    sinewave(8000, 4, tone, 1000.0, 1000.0, 0.0);
    expect_samples(tone, tone_expected, 4);
    data(3, 8, 8, 100, triangle_params, triangle);
    expect_samples(triangle, triangle_expected, 8);
    /* The first noise sample of a thread, at amplitude 100. */
    data(0, 1, 0, 100, no_params, noise);
    expect(noise[0] == 16);

    expect(savewav16("msvc-host.wav", 1, 8000, 4, tone, tone) == 1);
    expect(openwav("msvc-host.wav", &channels, &rate, &frames, 4, left, right) == 1);
    expect(channels == 1 && rate == 8000 && frames == 4);
    expect_samples(left, tone_expected, 4);
    DeleteFileA("msvc-host.wav");
    expect(openwav("msvc-host.wav", &channels, &rate, &frames, 4, left, right) == -1);

    ExitProcess(failures);
}
