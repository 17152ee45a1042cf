#pragma once
// The RIFF chunk walk shared by the reader and the platform's players and
// recorders: where a file keeps its format and its samples.
#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace kelvra::wav {

constexpr std::size_t fmt_basic_size = 16;
constexpr std::size_t fmt_extensible_size = 40;

struct Chunks {
    bool fmt_found = false;
    bool data_found = false;
    uint8_t fmt[fmt_extensible_size] = {};  // the first bytes of the "fmt " payload
    std::size_t fmt_size = 0;               // how many of them were read
    uint64_t data_offset = 0;               // where the "data" payload starts
    uint32_t data_size = 0;                 // as the chunk declares it
};

// Walks the chunks after "WAVE", from byte 12, to the first "fmt " of at least
// 16 bytes and the first "data". Odd sizes are padded to even; positions are
// 64-bit, so no declared size can wrap them.
Chunks walk_chunks(std::FILE* file);

// Positions `file` at `position`; false when that cannot be done.
bool seek_to(std::FILE* file, uint64_t position);

// Whether a format payload describes integer PCM, plainly or as an extensible format.
bool is_pcm_format(const uint8_t* fmt, std::size_t fmt_size);

}  // namespace kelvra::wav
