#include "wav_chunks.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "wav_header.h"

namespace kelvra::wav {
namespace {

constexpr uint16_t format_pcm = 1;
constexpr uint16_t format_extensible = 0xFFFE;
constexpr std::size_t subformat_offset = 24;
constexpr uint8_t subformat_pcm[16] = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                       0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

bool seek_to(std::FILE* file, uint64_t position) {
    return position <= static_cast<uint64_t>(LONG_MAX) &&
           std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

Chunks walk_chunks(std::FILE* file) {
    Chunks found;
    uint64_t position = offset::fmt_chunk;
    uint8_t chunk[8];
    while (!(found.fmt_found && found.data_found) && seek_to(file, position) &&
           std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
        const uint32_t size = get_u32le(chunk + 4);
        const uint64_t payload = position + sizeof chunk;
        if (!found.fmt_found && std::memcmp(chunk, "fmt ", 4) == 0 && size >= fmt_basic_size) {
            const std::size_t want = std::min<std::size_t>(size, fmt_extensible_size);
            if (std::fread(found.fmt, 1, want, file) == want) {
                found.fmt_size = want;
                found.fmt_found = true;
            }
        } else if (!found.data_found && std::memcmp(chunk, "data", 4) == 0) {
            found.data_offset = payload;
            found.data_size = size;
            found.data_found = true;
        }
        position = payload + size + (size & 1u);
    }
    return found;
}

bool is_pcm_format(const uint8_t* fmt, std::size_t fmt_size) {
    const uint16_t tag = get_u16le(fmt);
    if (tag == format_pcm) return true;
    return tag == format_extensible && fmt_size >= fmt_extensible_size &&
           std::memcmp(fmt + subformat_offset, subformat_pcm, sizeof subformat_pcm) == 0;
}

}  // namespace kelvra::wav
