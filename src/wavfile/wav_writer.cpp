#include <algorithm>
#include <vector>

#include "wav_header.h"
#include "wavfile.h"

namespace kelvra::wav {
namespace {

// Big enough that a long file costs about one write of its bytes.
constexpr std::size_t write_block_frames = 1 << 16;

uint32_t data_bytes_for(int32_t channels, int32_t frames) {
    return frames > 0 ? static_cast<uint32_t>(channels) * static_cast<uint32_t>(frames) * 2u : 0u;
}

bool write_samples(std::FILE* file, int32_t channels, int32_t frames, const int16_t* left,
                   const int16_t* right) {
    std::vector<uint8_t> block(write_block_frames * 2 * static_cast<std::size_t>(channels));
    for (int32_t start = 0; start < frames;) {
        const int32_t n = static_cast<int32_t>(
            std::min<int64_t>(write_block_frames, static_cast<int64_t>(frames) - start));
        uint8_t* p = block.data();
        for (int32_t i = start; i < start + n; ++i) {
            put_u16le(p, static_cast<uint16_t>(left[i]));
            p += 2;
            if (channels == 2) {
                put_u16le(p, static_cast<uint16_t>(right[i]));
                p += 2;
            }
        }
        const std::size_t bytes = static_cast<std::size_t>(p - block.data());
        if (std::fwrite(block.data(), 1, bytes, file) != bytes) return false;
        start += n;
    }
    return true;
}

}  // namespace

bool can_describe(int32_t channels, int32_t frames) {
    if (channels != 1 && channels != 2) return false;
    // The RIFF size, data plus 36, must fit its 32-bit field.
    return frames <= 0 || uint64_t(channels) * uint64_t(frames) * 2u + 36u <= 0xFFFFFFFFu;
}

int32_t write_stream(std::FILE* file, int32_t channels, int32_t samplerate, int32_t frames,
                     const int16_t* left, const int16_t* right) {
    // Whole blocks go straight to the file; stdio's own buffer would only copy them again.
    std::setvbuf(file, nullptr, _IONBF, 0);
    const auto header = make_header(channels, samplerate, data_bytes_for(channels, frames));
    bool ok = std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
              write_samples(file, channels, frames, left, right);
    ok = std::fclose(file) == 0 && ok;
    return ok ? 1 : 0;
}

int32_t save_file(const char* filename, int32_t channels, int32_t samplerate, int32_t frames,
                  const int16_t* left, const int16_t* right) {
    if (!can_describe(channels, frames)) return 0;
    std::FILE* file = std::fopen(filename, "wb");
    if (!file) return 0;
    return write_stream(file, channels, samplerate, frames, left, right);
}

}  // namespace kelvra::wav
