/*
 * Decodes a format payload from fixed little-endian offsets and derives how many bytes one sample
 * occupies. container_bytes() works on the decoded fields alone, and its early 0 for non-positive
 * bits or channels also keeps the division by channels defined.
 */
#include "wav_format.h"

#include <cstring>

#include "wav_header.h"

namespace kelvra::wav {
namespace {

constexpr std::size_t subformat_offset = 24;
// Every subformat GUID that stands for a format tag ends in these 14 bytes;
// its first two bytes are the tag.
constexpr uint8_t subformat_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                        0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr unsigned widest_container = 4;

}  // namespace

Format read_format(const uint8_t* fmt, std::size_t size) {
    Format f;
    f.tag = get_u16le(fmt);
    f.channels = static_cast<int16_t>(get_u16le(fmt + 2));
    f.rate = get_u32le(fmt + 4);
    f.block_align = get_u16le(fmt + 12);
    f.bits = static_cast<int16_t>(get_u16le(fmt + 14));
    // The size test comes first because the subformat lies in bytes 24 to 39, which a 16-byte
    // payload lacks.
    if (f.tag == tag::extensible && size >= fmt_extensible_size &&
        std::memcmp(fmt + subformat_offset + 2, subformat_tail, sizeof subformat_tail) == 0)
        f.tag = get_u16le(fmt + subformat_offset);
    return f;
}

unsigned container_bytes(const Format& format) {
    if (format.bits <= 0 || format.bits > 32 || format.channels <= 0) return 0;
    const unsigned bits = static_cast<unsigned>(format.bits);
    const unsigned whole = (bits + 7) / 8;
    if (bits % 8 == 0) return whole;
    const unsigned channels = static_cast<unsigned>(format.channels);
    const unsigned per_channel = format.block_align / channels;
    // With 20 bits and two channels, whole is 3: a block align of 8 gives 4 bytes each, while 7
    // does not divide evenly and falls back to 3.
    const bool aligned = format.block_align % channels == 0 && per_channel >= whole && per_channel <= widest_container;
    return aligned ? per_channel : whole;
}

}  // namespace kelvra::wav
