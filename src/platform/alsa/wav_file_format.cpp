#include "wav_file_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "../../wavfile/wav_chunks.h"
#include "../../wavfile/wav_header.h"

namespace kelvra::platform {
namespace {

uint64_t file_size(std::FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// PCM in a layout the device takes: one or two channels of 8 or 16 bits.
bool is_supported(const wav::Chunks& chunks, PcmFormat* format) {
    const uint8_t* fmt = chunks.fmt;
    format->channels = wav::get_u16le(fmt + 2);
    format->rate = wav::get_u32le(fmt + 4);
    format->bits = wav::get_u16le(fmt + 14);
    return wav::is_pcm_format(fmt, chunks.fmt_size) && (format->channels == 1 || format->channels == 2) &&
           (format->bits == 8 || format->bits == 16) && format->rate > 0;
}

}  // namespace

bool locate_samples(std::FILE* file, WavSamples* samples) {
    uint8_t riff[12];
    if (!wav::seek_to(file, 0) || std::fread(riff, 1, sizeof riff, file) != sizeof riff ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    const wav::Chunks chunks = wav::walk_chunks(file);
    if (!chunks.fmt_found || !chunks.data_found || !is_supported(chunks, &samples->format)) return false;
    // A declared size past the end of the file (a header-only file, or one
    // still being written) counts only the bytes that are there.
    const uint64_t size = file_size(file);
    const uint64_t present = size > chunks.data_offset ? size - chunks.data_offset : 0;
    samples->data_offset = chunks.data_offset;
    samples->data_bytes = std::min<uint64_t>(chunks.data_size, present);
    samples->data_bytes -= samples->data_bytes % samples->format.frame_bytes();
    return true;
}

std::vector<uint8_t> wav_header(const PcmFormat& format, uint32_t data_bytes) {
    const auto header = wav::make_header(format.channels, static_cast<int32_t>(format.rate), data_bytes, format.bits);
    return std::vector<uint8_t>(header.begin(), header.end());
}

}  // namespace kelvra::platform
