#pragma once
// What a "fmt " payload says about the samples: their encoding, channels,
// rate and width, and how wide each sample is laid out in the data.
#include <cstddef>
#include <cstdint>

namespace kelvra::wav {

// The encodings the library knows by their format tags.
namespace tag {
constexpr uint16_t pcm = 0x0001, ms_adpcm = 0x0002, ieee_float = 0x0003, alaw = 0x0006, mulaw = 0x0007,
                   ima_adpcm = 0x0011, gsm610 = 0x0031, extensible = 0xFFFE;
}

constexpr std::size_t fmt_basic_size = 16;
constexpr std::size_t fmt_extensible_size = 40;

struct Format {
    // An extensible format's encoding is the tag its subformat names; one
    // whose subformat is no tag stays `tag::extensible`.
    uint16_t tag = 0;
    int16_t channels = 0;  // signed, as the reader reports them
    uint32_t rate = 0;
    uint16_t block_align = 0;
    int16_t bits = 0;      // per sample; for an extensible format, the container's width
};

// Decodes the first `size` bytes of a format payload (at least 16).
Format read_format(const uint8_t* fmt, std::size_t size);

// The bytes each integer PCM sample of `format` takes in the data. A width
// that is not a whole number of bytes sits in the container the block
// alignment gives, or failing that in the next whole byte. 0 beyond 32 bits.
unsigned container_bytes(const Format& format);

}  // namespace kelvra::wav
