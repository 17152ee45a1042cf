// libFuzzer target for openwav: the input bytes become a file, which is read
// with several capacities into heap buffers of exactly that size, so
// AddressSanitizer catches any store past `maxframes`. Beyond memory safety
// it checks what a caller relies on: the status is 1 or -1, a rejected file
// writes no output, at most `maxframes` frames are reported, nothing past the
// reported frames is touched, `right` stays untouched for mono, and a smaller
// capacity reads a prefix of what a larger one reads.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>

#include "kelvra.h"

namespace {

constexpr int16_t untouched = 0x5A5A;
constexpr int32_t unset = INT32_MIN + 7;

// Small, zero, negative and large capacities; the largest comes last.
constexpr int32_t capacities[] = {INT32_MIN, -1, 0, 1, 2, 3, 31, 1000, 1 << 16};

[[noreturn]] void fail(const char* what, int32_t maxframes) {
    std::fprintf(stderr, "openwav_fuzzer: %s (maxframes %d)\n", what, maxframes);
    std::abort();
}

// One file per process: in $TMPDIR when set (libFuzzer's exits skip atexit,
// so the caller's scratch directory is what reliably cleans up), else on a
// memory file system when there is one.
const std::string& input_path() {
    static const std::string path = [] {
        const char* dir = std::getenv("TMPDIR");
        if (!dir || !*dir) dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string p = std::string(dir) + "/kelvra-openwav-fuzz-" +
                        std::to_string(getpid()) + ".wav";
        return p;
    }();
    return path;
}

void write_input(const uint8_t* bytes, size_t size) {
    std::FILE* file = std::fopen(input_path().c_str(), "wb");
    if (!file) fail("cannot create the input file", 0);
    if (size && std::fwrite(bytes, 1, size, file) != size) fail("cannot write the input file", 0);
    if (std::fclose(file) != 0) fail("cannot close the input file", 0);
}

struct Result {
    int32_t status = 0, channels = unset, samplerate = unset, frames = unset;
    int32_t maxframes = 0;
    std::unique_ptr<int16_t[]> left, right;
};

// The fill pattern, as large as the largest buffer: whole-range memcpy and
// memcmp keep the sentinel work small next to the reader's.
const int16_t* pattern() {
    static const std::unique_ptr<int16_t[]> p = [] {
        std::unique_ptr<int16_t[]> q(new int16_t[capacities[std::size(capacities) - 1]]);
        std::fill_n(q.get(), capacities[std::size(capacities) - 1], untouched);
        return q;
    }();
    return p.get();
}

bool untouched_from(const int16_t* samples, int32_t from, int32_t size) {
    if (from < 0) from = 0;
    return from >= size || std::memcmp(samples + from, pattern(), sizeof(int16_t) * (size - from)) == 0;
}

Result read_with(int32_t maxframes) {
    Result r;
    r.maxframes = maxframes;
    const int32_t size = maxframes > 0 ? maxframes : 0;
    // Exact sizes: one element more would hide an overrun from ASan.
    r.left.reset(new int16_t[size]);
    r.right.reset(new int16_t[size]);
    std::memcpy(r.left.get(), pattern(), sizeof(int16_t) * size);
    std::memcpy(r.right.get(), pattern(), sizeof(int16_t) * size);

    r.status = openwav(input_path().c_str(), &r.channels, &r.samplerate, &r.frames, maxframes,
                       r.left.get(), r.right.get());

    if (r.status == -1) {
        if (r.channels != unset || r.samplerate != unset || r.frames != unset)
            fail("a rejected file wrote an output", maxframes);
        if (!untouched_from(r.left.get(), 0, size) || !untouched_from(r.right.get(), 0, size))
            fail("a rejected file wrote samples", maxframes);
        return r;
    }
    if (r.status != 1) fail("status is neither 1 nor -1", maxframes);
    if (r.frames == unset || r.channels == unset || r.samplerate == unset)
        fail("an accepted file left an output unset", maxframes);
    if (r.frames > maxframes) fail("more frames reported than maxframes", maxframes);
    if (!untouched_from(r.left.get(), r.frames, size))
        fail("left written past the reported frames", maxframes);
    const int32_t right_from = r.channels == 2 ? r.frames : 0;
    if (!untouched_from(r.right.get(), right_from, size))
        fail(r.channels == 2 ? "right written past the reported frames" : "right written for mono",
             maxframes);
    return r;
}

void expect_prefix(const Result& small, const Result& large) {
    const int32_t m = small.maxframes;
    if (small.status != large.status) fail("status depends on maxframes", m);
    if (small.status != 1) return;
    if (small.channels != large.channels || small.samplerate != large.samplerate)
        fail("format depends on maxframes", m);
    const int32_t stored = small.frames < 0 ? 0 : small.frames;
    if (m > 0 && stored > large.frames) fail("a smaller capacity stored more frames", m);
    for (int32_t i = 0; i < stored && m > 0; ++i) {
        if (small.left[i] != large.left[i]) fail("left differs from a larger read", m);
        if (small.channels == 2 && small.right[i] != large.right[i])
            fail("right differs from a larger read", m);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    write_input(bytes, size);
    constexpr size_t count = std::size(capacities);
    const Result largest = read_with(capacities[count - 1]);
    for (size_t i = 0; i + 1 < count; ++i) expect_prefix(read_with(capacities[i]), largest);
    return 0;
}
