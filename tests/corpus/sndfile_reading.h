#pragma once
// libsndfile's reading of a file as 16-bit samples: the oracle the corpus
// tests hold openwav and the player to.
#include <sndfile.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kelvra::test {

// Every frame libsndfile decodes, interleaved: as 16-bit integers, and as
// doubles, which hold floating-point samples unscaled where the integers
// cannot (libsndfile converts those to integers without scaling them).
struct SndfileReading {
    bool opened = false;
    SF_INFO info{};
    std::vector<int16_t> samples;
    std::vector<double> values;
    int subtype() const { return info.format & SF_FORMAT_SUBMASK; }
    bool floating_point() const { return subtype() == SF_FORMAT_FLOAT || subtype() == SF_FORMAT_DOUBLE; }
};

// Opened twice: some encodings (GSM 6.10) cannot seek back to the start.
template <typename Sample, typename Read>
bool read_all(const std::string& path, SF_INFO info, std::vector<Sample>* out, Read read, SF_INFO* opened) {
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
    if (!in) return false;
    out->resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = read(in, out->data(), info.frames);
    out->resize(static_cast<std::size_t>(got * info.channels));
    sf_close(in);
    *opened = info;
    return true;
}

inline SndfileReading read_with_sndfile(const std::string& path, SF_INFO info = {}) {
    SndfileReading r;
    r.opened = read_all(path, info, &r.samples, sf_readf_short, &r.info) &&
               read_all(path, info, &r.values, sf_readf_double, &r.info);
    return r;
}

// Headerless samples of libsndfile's encoding `subtype`, as a device received them.
inline SndfileReading read_raw_with_sndfile(const std::vector<uint8_t>& bytes, int subtype, int channels, int rate) {
    TempDir dir;
    const std::string path = dir.file("raw");
    write_bytes(path, bytes);
    SF_INFO info{};
    info.format = SF_FORMAT_RAW | subtype;
    info.channels = channels;
    info.samplerate = rate;
    return read_with_sndfile(path, info);
}

}  // namespace kelvra::test
