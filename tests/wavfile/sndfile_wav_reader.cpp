/*
 * Reads a whole audio file into an `IndependentRead` through libsndfile, in one open, read and
 * close.
 */
#include <sndfile.h>

#include "wavfile/independent_wav_reader.h"

// libsndfile as the independent reader; the library itself never uses it.
namespace kelvra::test {

bool independent_reader_available() { return true; }

IndependentRead read_independently(const std::string& path) {
    IndependentRead read;
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // No handle exists after a failed open, so null asks for the error of that open.
        read.error = sf_strerror(nullptr);
        return read;
    }
    read.opened = true;
    read.channels = info.channels;
    read.rate = info.samplerate;
    read.frames = info.frames;
    read.pcm16 = info.format == (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    read.interleaved.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
    const sf_count_t frames = sf_readf_short(file, read.interleaved.data(), info.frames);
    // Fewer frames may arrive than the header announced; shrinking drops the zeros left after
    // them.
    read.interleaved.resize(static_cast<std::size_t>(frames) * static_cast<std::size_t>(info.channels));
    sf_close(file);
    return read;
}

}  // namespace kelvra::test
