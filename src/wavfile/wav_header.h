#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvra::wav {

constexpr std::size_t header_size = 44;

// Where the fields of the canonical 44-byte layout sit.
namespace offset {
constexpr std::size_t riff_size = 4, wave = 8, fmt_chunk = 12, format_tag = 20, channels = 22,
                      rate = 24, byte_rate = 28, block_align = 32, bits = 34, data_chunk = 36,
                      data_size = 40;
}

inline void put_u16le(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
inline void put_u32le(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint16_t get_u16le(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t get_u32le(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The canonical PCM header in front of `data_bytes` bytes of samples: channel
// count and block align are the 16-bit forms of `channels`, the sizes wrap.
std::array<uint8_t, header_size> make_header(int32_t channels, int32_t samplerate, uint32_t data_bytes,
                                             uint16_t bits = 16);

}  // namespace kelvra::wav
