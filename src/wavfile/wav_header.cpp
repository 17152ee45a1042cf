/*
 * Fills a zeroed 44-byte array with the header's fields at fixed offsets; the writes together
 * cover every byte, and no argument is range-checked here.
 */
#include "wav_header.h"

#include <cstring>

namespace kelvra::wav {

std::array<uint8_t, header_size> make_header(int32_t channels, int32_t samplerate, uint32_t data_bytes,
                                             uint16_t bits) {
    std::array<uint8_t, header_size> h{};
    uint8_t* p = h.data();
    std::memcpy(p, "RIFF", 4);
    // +36: the RIFF size counts neither its own id nor its size field.
    put_u32le(p + offset::riff_size, data_bytes + 36u);
    std::memcpy(p + offset::wave, "WAVEfmt ", 8);
    put_u32le(p + 16, 16);
    put_u16le(p + offset::format_tag, 1);
    put_u16le(p + offset::channels, static_cast<uint16_t>(channels));
    put_u32le(p + offset::rate, static_cast<uint32_t>(samplerate));
    // The byte rate takes the channel count sign-extended from 16 bits, so 65535 counts as -1;
    // multiplying as unsigned makes the product wrap modulo 2^32 instead of overflowing.
    const int32_t channels16 = static_cast<int16_t>(channels);
    // Whole bytes only: 16 bits give 2, and 12 bits give 1.
    const uint32_t sample_bytes = bits / 8u;
    put_u32le(p + offset::byte_rate,
              static_cast<uint32_t>(channels16) * static_cast<uint32_t>(samplerate) * sample_bytes);
    put_u16le(p + offset::block_align, static_cast<uint16_t>(sample_bytes * static_cast<uint32_t>(channels)));
    put_u16le(p + offset::bits, bits);
    std::memcpy(p + offset::data_chunk, "data", 4);
    put_u32le(p + offset::data_size, data_bytes);
    return h;
}

}  // namespace kelvra::wav
