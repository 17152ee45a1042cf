#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "wav_header.h"
#include "wavfile.h"

namespace kelvra::wav {
namespace {

// Big enough that a long file costs about one write of its bytes.
constexpr std::size_t write_block_frames = 1 << 16;

uint32_t data_bytes_for(int32_t channels, int32_t frames) {
    return frames > 0 ? static_cast<uint32_t>(channels) * static_cast<uint32_t>(frames) * 2u : 0u;
}

// The file's samples are little-endian, so a little-endian host can copy them
// as whole 16-bit words, which the compiler interleaves far faster than bytes.
bool host_is_little_endian() {
    const uint16_t probe = 1;
    uint8_t first;
    std::memcpy(&first, &probe, 1);
    return first == 1;
}

// Packs `count` frames starting at `left`/`right` as the file stores them.
void pack_frames(int32_t channels, std::size_t count, const int16_t* left, const int16_t* right,
                 uint8_t* block) {
    if (host_is_little_endian()) {
        if (channels == 2) {
            for (std::size_t i = 0; i < count; ++i) {
                std::memcpy(block + 4 * i, left + i, 2);
                std::memcpy(block + 4 * i + 2, right + i, 2);
            }
        } else {
            std::memcpy(block, left, 2 * count);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        put_u16le(block, static_cast<uint16_t>(left[i]));
        block += 2;
        if (channels == 2) {
            put_u16le(block, static_cast<uint16_t>(right[i]));
            block += 2;
        }
    }
}

bool write_samples(std::FILE* file, int32_t channels, int32_t frames, const int16_t* left,
                   const int16_t* right) {
    const std::size_t frame_bytes = 2 * (channels == 2 ? 2 : 1);
    // No bigger than the samples need, and not zeroed: every byte is packed before it is written.
    const std::size_t block_frames = std::min<std::size_t>(write_block_frames, frames > 0 ? frames : 0);
    const std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[block_frames * frame_bytes]);
    if (!block) return false;
    for (int32_t start = 0; start < frames;) {
        const int32_t n = static_cast<int32_t>(
            std::min<int64_t>(write_block_frames, static_cast<int64_t>(frames) - start));
        pack_frames(channels, static_cast<std::size_t>(n), left + start,
                    channels == 2 ? right + start : nullptr, block.get());
        const std::size_t bytes = static_cast<std::size_t>(n) * frame_bytes;
        if (std::fwrite(block.get(), 1, bytes, file) != bytes) return false;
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
