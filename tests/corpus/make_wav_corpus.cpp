// make_wav_corpus DIR: writes every file of the WAV corpus into DIR, running
// SoX and Python's wave module for theirs, libsndfile in this process for its
// own, and laying out the rest byte by byte. Fails, saying which, when a tool
// is missing or a file cannot be written.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "corpus/wav_corpus.h"
#include "support/temp_dir.h"

extern char** environ;

namespace {

using namespace kelvra::test;
using namespace kelvra::test::corpus;

// The Debian packages' own programs, never another copy found on PATH.
const char* const sox_program = "/usr/bin/sox";
const char* const python_program = "/usr/bin/python3";

// Writes the samples given on its command line: a pseudo-random stream that
// reaches every value of the width, the same on every run.
const char* const python_writer = R"(
import sys, wave
path, channels, width, rate, frames = sys.argv[1], *map(int, sys.argv[2:])
bits, state, data = 8 * width, 7, bytearray()
for _ in range(frames * channels):
    state = (state * 1103515245 + 12345) % 2**31
    data += ((state << 1 | state >> 30) % 2**bits).to_bytes(width, "little")
with wave.open(path, "wb") as out:
    out.setnchannels(channels)
    out.setsampwidth(width)
    out.setframerate(rate)
    out.writeframes(bytes(data))
)";

// One waveform per channel, each its own shape and pitch.
std::vector<std::string> sox_synth(int channels) {
    const char* shapes[] = {"sine", "square", "triangle", "sawtooth"};
    std::vector<std::string> args = {"synth", std::to_string(frames) + "s"};
    for (int c = 0; c < channels; ++c) {
        args.push_back(shapes[c % 4]);
        args.push_back(std::to_string(300 + 170 * c));
    }
    return args;
}

std::vector<std::string> split(const std::string& words) {
    std::istringstream in(words);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

bool run(const std::vector<std::string>& argv) {
    if (access(argv[0].c_str(), X_OK) != 0) {
        std::fprintf(stderr, "make_wav_corpus: %s is missing; install the Debian package %s\n", argv[0].c_str(),
                     argv[0] == sox_program ? "sox" : "python3");
        return false;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "make_wav_corpus: %s failed\n", argv[0].c_str());
        return false;
    }
    return true;
}

bool run_sox(const Entry& e, const std::string& path) {
    // -R -D: the same bytes on every run, without dither. Rate and channels
    // are the generated input's, so nothing is resampled or remixed.
    std::vector<std::string> argv = {sox_program, "-R", "-D", "-r", std::to_string(e.rate),
                                     "-c", std::to_string(e.channels), "-n"};
    for (const std::string& o : split(e.sox_options)) argv.push_back(o);
    argv.push_back(path);
    for (const std::string& s : sox_synth(e.channels)) argv.push_back(s);
    return run(argv);
}

bool run_python_wave(const Entry& e, const std::string& path) {
    return run({python_program, "-c", python_writer, path, std::to_string(e.channels), std::to_string(e.sample_width),
                std::to_string(e.rate), std::to_string(frames)});
}

// The tiny libsndfile writer: a pseudo-random stream of full-scale values,
// which libsndfile scales to the encoding. Floating-point files also get
// values beyond full scale, as mixes often hold.
bool write_with_sndfile(const Entry& e, const std::string& path) {
    SF_INFO info{};
    info.channels = e.channels;
    info.samplerate = e.rate;
    info.format = e.sndfile_format;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!out) {
        std::fprintf(stderr, "make_wav_corpus: libsndfile cannot write %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    std::vector<double> samples(static_cast<std::size_t>(frames * e.channels));
    uint32_t state = 99;
    for (double& s : samples) {
        state = state * 1664525u + 1013904223u;
        s = static_cast<int32_t>(state) / 2147483648.0;
    }
    const int subtype = e.sndfile_format & SF_FORMAT_SUBMASK;
    if (subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE) {
        samples[0] = 1.5;
        samples[1] = -2.0;
        samples[2] = 1.0;
        samples[3] = -1.0;
    }
    const bool written = sf_writef_double(out, samples.data(), frames) == frames;
    return sf_close(out) == 0 && written;
}

bool write_built(const Entry& e, const std::string& path) {
    write_bytes(path, e.build());
    return read_bytes(path).size() > 44;
}

bool make(const Entry& e, const std::string& path) {
    switch (e.tool) {
        case Tool::sox: return run_sox(e, path);
        case Tool::python_wave: return run_python_wave(e, path);
        case Tool::libsndfile: return write_with_sndfile(e, path);
        case Tool::bytes: return write_built(e, path);
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_wav_corpus DIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    for (const Entry& e : entries()) {
        const std::string path = path_of(folder, e);
        std::remove(path.c_str());
        if (!make(e, path)) {
            std::fprintf(stderr, "make_wav_corpus: could not make %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
