// savewav16 and openwav on 10 M stereo frames, beside libsndfile doing the
// same job and one raw write()/read() of the file's bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kelvra.h"
#include "scratch_path.h"

namespace kelvra::bench {
namespace {

constexpr int32_t frames = 10'000'000;
constexpr int32_t rate = 44100;
// Bounds the interleaving buffer of the libsndfile rows: 65536 stereo frames take 256 KiB.
constexpr sf_count_t sndfile_chunk_frames = 1 << 16;

struct Signal {
    std::vector<int16_t> left, right;
};

// Built on the first call and shared afterwards, so writers and checks use the same samples. The
// channels differ in frequency, level and phase, so a reader that swapped them would fail
// holds_source.
const Signal& source() {
    static const Signal signal = [] {
        Signal s{std::vector<int16_t>(frames), std::vector<int16_t>(frames)};
        sinewave(rate, frames, s.left.data(), 440.0, 20000.0, 0.0);
        sinewave(rate, frames, s.right.data(), 660.0, 15000.0, 90.0);
        return s;
    }();
    return signal;
}

// Counts both channels, 20 million samples per iteration. The raw rows count samples too, not
// bytes, so that their rates can be divided by those of the others.
void count_samples(benchmark::State& state) {
    state.SetItemsProcessed(state.iterations() * 2 * int64_t(frames));
}

// Sizes the vector by seeking to the end, then cuts it to what fread delivered. A file that cannot
// be opened gives an empty vector.
std::vector<uint8_t> file_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fseek(file, 0, SEEK_END);
        bytes.resize(static_cast<size_t>(std::ftell(file)));
        std::fseek(file, 0, SEEK_SET);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        std::fclose(file);
    }
    return bytes;
}

// The file every reader reads, written once by savewav16.
const std::string& wav_to_read() {
    // The static initializer runs once per process, so later calls only return the path and never
    // rewrite the file.
    static const std::string path = [] {
        const std::string p = scratch_path("read.wav");
        const Signal& s = source();
        savewav16(p.c_str(), 2, rate, frames, s.left.data(), s.right.data());
        return p;
    }();
    return path;
}

// Sees only what the last iteration left in the buffers. On a mismatch it marks the run as failed,
// which keeps its rate out of the ratio table.
bool holds_source(benchmark::State& state, const Signal& read) {
    if (read.left == source().left && read.right == source().right) return true;
    state.SkipWithError("the samples read differ from those written");
    return false;
}

void savewav16_kelvra(benchmark::State& state) {
    const Signal& s = source();
    const std::string path = scratch_path("savewav16.wav");
    for (auto _ : state)
        if (savewav16(path.c_str(), 2, rate, frames, s.left.data(), s.right.data()) != 1)
            state.SkipWithError("savewav16 failed");
    count_samples(state);
    // Each writer has a file of its own and removes it after the loop; within the loop every
    // iteration writes to the same path.
    std::remove(path.c_str());
}

void savewav16_libsndfile(benchmark::State& state) {
    const Signal& s = source();
    const std::string path = scratch_path("libsndfile.wav");
    std::vector<int16_t> interleaved(2 * sndfile_chunk_frames);
    for (auto _ : state) {
        // Fresh for each iteration, because sf_open may write to it; for writing, rate, channels
        // and format must be set beforehand.
        SF_INFO info{};
        info.samplerate = rate;
        info.channels = 2;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
        if (!file) {
            state.SkipWithError("sf_open failed");
            // There is no handle to write to or close, so the loop ends here.
            break;
        }
        for (sf_count_t start = 0; start < frames; start += sndfile_chunk_frames) {
            // The last chunk is shorter: 10000000 frames are 152 chunks of 65536 and one of 38528.
            const sf_count_t n = std::min<sf_count_t>(sndfile_chunk_frames, frames - start);
            for (sf_count_t i = 0; i < n; ++i) {
                // libsndfile takes the frames as left, right pairs, so this conversion is part of
                // the timed job.
                interleaved[2 * i] = s.left[start + i];
                interleaved[2 * i + 1] = s.right[start + i];
            }
            sf_writef_short(file, interleaved.data(), n);
        }
        sf_close(file);
    }
    count_samples(state);
    std::remove(path.c_str());
}

void savewav16_raw_write(benchmark::State& state) {
    // Loaded before the loop, so only opening, writing and closing are timed. The bytes are those
    // savewav16 produced, header included.
    const std::vector<uint8_t> bytes = file_bytes(wav_to_read());
    const std::string path = scratch_path("raw.wav");
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        size_t done = 0;
        // write() may take fewer bytes than asked, so each pass goes on from done.
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
            // Without this stop, a failing write would repeat forever.
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // close() is tried before the length is compared, so the descriptor is released after a
        // short write too; a negative fd is never closed.
        if (fd < 0 || close(fd) != 0 || done != bytes.size()) state.SkipWithError("write failed");
    }
    count_samples(state);
    std::remove(path.c_str());
}

void openwav_kelvra(benchmark::State& state) {
    const std::string& path = wav_to_read();
    // Both vectors hold exactly frames samples, the same number openwav receives as its limit.
    // Allocating them here keeps that cost out of the timing.
    Signal read{std::vector<int16_t>(frames), std::vector<int16_t>(frames)};
    for (auto _ : state) {
        int32_t channels = 0, samplerate = 0, stored = 0;
        if (openwav(path.c_str(), &channels, &samplerate, &stored, frames, read.left.data(),
                    read.right.data()) != 1 || stored != frames)
            state.SkipWithError("openwav failed");
    }
    // Compares after the loop, outside the timing, and sets the count only if the samples match.
    if (holds_source(state, read)) count_samples(state);
}

void openwav_libsndfile(benchmark::State& state) {
    const std::string& path = wav_to_read();
    Signal read{std::vector<int16_t>(frames), std::vector<int16_t>(frames)};
    std::vector<int16_t> interleaved(2 * sndfile_chunk_frames);
    for (auto _ : state) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file || info.channels != 2) {
            state.SkipWithError("sf_open failed");
            break;
        }
        sf_count_t done = 0;
        // Advances by the frames really delivered. If the file ends early, the loop stops and
        // holds_source judges what was stored.
        while (done < frames) {
            const sf_count_t n = sf_readf_short(
                file, interleaved.data(), std::min<sf_count_t>(sndfile_chunk_frames, frames - done));
            if (n <= 0) break;
            for (sf_count_t i = 0; i < n; ++i) {
                read.left[done + i] = interleaved[2 * i];
                read.right[done + i] = interleaved[2 * i + 1];
            }
            done += n;
        }
        sf_close(file);
    }
    if (holds_source(state, read)) count_samples(state);
}

void openwav_raw_read(benchmark::State& state) {
    const std::string& path = wav_to_read();
    // Sized from the file itself, header included, and reused by every iteration.
    std::vector<uint8_t> bytes(file_bytes(path).size());
    for (auto _ : state) {
        const int fd = open(path.c_str(), O_RDONLY);
        size_t done = 0;
        while (fd >= 0 && done < bytes.size()) {
            const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        if (fd < 0 || close(fd) != 0 || done != bytes.size()) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    count_samples(state);
}

// Also runs during static initialization: before main starts, source() is filled and the file to
// read is on the scratch file system, whichever benchmarks are selected.
const bool registered = [] {
    benchmark::RegisterBenchmark("savewav16/kelvra", savewav16_kelvra)->UseRealTime();
    benchmark::RegisterBenchmark("savewav16/libsndfile", savewav16_libsndfile)->UseRealTime();
    benchmark::RegisterBenchmark("savewav16/raw_write", savewav16_raw_write)->UseRealTime();
    benchmark::RegisterBenchmark("openwav/kelvra", openwav_kelvra)->UseRealTime();
    benchmark::RegisterBenchmark("openwav/libsndfile", openwav_libsndfile)->UseRealTime();
    benchmark::RegisterBenchmark("openwav/raw_read", openwav_raw_read)->UseRealTime();
    // Written before any row runs, so no reader meets it fresher than another;
    // removed when the program ends.
    wav_to_read();
    // Registered after wav_to_read() has built its static path, so at exit this handler runs
    // before that string is destroyed.
    std::atexit([] { std::remove(wav_to_read().c_str()); });
    return true;
}();

}  // namespace
}  // namespace kelvra::bench
