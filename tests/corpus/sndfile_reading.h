#pragma once
// libsndfile's reading of a file as 16-bit samples: the oracle the corpus
// tests hold openwav and the player to.
#include <sndfile.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace kelvra::test {

struct SndfileReading {
    bool opened = false;
    SF_INFO info{};
    std::vector<int16_t> samples;  // interleaved, every frame libsndfile decodes
    int subtype() const { return info.format & SF_FORMAT_SUBMASK; }
};

inline SndfileReading read_with_sndfile(const std::string& path, SF_INFO info = {}) {
    SndfileReading r;
    SNDFILE* in = sf_open(path.c_str(), SFM_READ, &info);
    if (!in) return r;
    r.opened = true;
    r.info = info;
    r.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_short(in, r.samples.data(), info.frames);
    r.samples.resize(static_cast<std::size_t>(got * info.channels));
    sf_close(in);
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
