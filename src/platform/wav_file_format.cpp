/*
 * Finds the PCM samples in a RIFF/WAVE stream and builds the 44-byte header that precedes such
 * samples. locate_samples walks the chunks by absolute offset, so the stream's position on entry
 * does not matter; it takes the format from the first fmt chunk, then the extent from the data
 * chunk after it. Integers are put together byte by byte, lowest first, so the host's byte order
 * plays no part.
 */
#include "wav_file_format.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace kelvra::platform {
namespace {

constexpr uint16_t format_pcm = 1;
constexpr uint32_t fmt_basic_size = 16;

uint16_t u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put_tag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// fseek takes a long, which has 32 bits on some systems: a position beyond it fails here instead
// of being cut to a wrong offset.
bool seek_to(std::FILE* file, uint64_t position) {
    return position <= static_cast<uint64_t>(LONG_MAX) &&
           std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

// Gives 0 also when the size cannot be read; locate_samples then reports no sample bytes.
uint64_t file_size(std::FILE* file) {
    struct stat info;
    return fstat(fileno(file), &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// Needs 16 readable bytes at fmt, and fills in format even when the answer is false.
bool is_supported(const uint8_t* fmt, PcmFormat* format) {
    format->channels = u16(fmt + 2);
    format->rate = u32(fmt + 4);
    format->bits = u16(fmt + 14);
    return u16(fmt) == format_pcm && (format->channels == 1 || format->channels == 2) &&
           (format->bits == 8 || format->bits == 16) && format->rate > 0;
}

}  // namespace

bool locate_samples(std::FILE* file, WavSamples* samples) {
    uint8_t riff[12];
    if (!seek_to(file, 0) || std::fread(riff, 1, sizeof riff, file) != sizeof riff ||
        std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;

    const uint64_t size = file_size(file);
    bool fmt_found = false;
    uint64_t position = sizeof riff;
    uint8_t chunk[8];
    // position grows by at least 8 each round, so the walk ends at a failed seek or a short read.
    while (seek_to(file, position) && std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
        const uint32_t chunk_size = u32(chunk + 4);
        const uint64_t payload = position + sizeof chunk;
        if (!fmt_found && std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[fmt_basic_size];
            if (chunk_size < fmt_basic_size || std::fread(fmt, 1, sizeof fmt, file) != sizeof fmt ||
                !is_supported(fmt, &samples->format))
                return false;
            fmt_found = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // The frame size used below comes from fmt, so data ahead of it is refused.
            if (!fmt_found) return false;
            // A declared size past the end of the file (a header-only file, or
            // one still being written) counts only the bytes that are there.
            const uint64_t present = size > payload ? size - payload : 0;
            samples->data_offset = payload;
            samples->data_bytes = std::min<uint64_t>(chunk_size, present);
            // Drops a partial last frame: with 4-byte frames, 1003 bytes become 1000.
            samples->data_bytes -= samples->data_bytes % samples->format.frame_bytes();
            return true;
        }
        // Chunks of odd size are padded to an even length.
        position = payload + chunk_size + (chunk_size & 1u);
    }
    return false;
}

std::vector<uint8_t> wav_header(const PcmFormat& format, uint32_t data_bytes) {
    std::vector<uint8_t> out;
    out.reserve(44);
    put_tag(out, "RIFF");
    // The RIFF size leaves out its own tag and size field: 44 - 8 = 36, so 1000 sample bytes give
    // 1036.
    put32(out, data_bytes + 36);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, fmt_basic_size);
    put16(out, format_pcm);
    put16(out, format.channels);
    put32(out, format.rate);
    put32(out, format.rate * format.frame_bytes());
    put16(out, static_cast<uint16_t>(format.frame_bytes()));
    put16(out, format.bits);
    put_tag(out, "data");
    put32(out, data_bytes);
    return out;
}

}  // namespace kelvra::platform
