#pragma once
// Where a WAV file keeps its format and its samples: the one reading of the
// chunk list that the reader and the platform's players and recorders share.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "wav_format.h"

namespace kelvra::wav {

constexpr std::size_t form_size = 12;

// The file's first 12 bytes: "RIFF", or "RF64"/"BW64" whose sizes that do
// not fit 32 bits are in a "ds64" chunk, followed by a size and "WAVE".
enum class Form { none, riff, rf64 };
Form read_form(const uint8_t* first_bytes);

struct Chunks {
    bool fmt_found = false;
    bool data_found = false;
    uint8_t fmt[fmt_extensible_size] = {};  // the first bytes of the "fmt " payload
    std::size_t fmt_size = 0;               // how many of them were read
    uint64_t data_offset = 0;               // where the "data" payload starts
    uint64_t data_size = 0;                 // as declared, by the chunk or by "ds64"
};

// A WAVE file's format and samples, found by its chunks: the form checked on
// `first_bytes` (the file's first 12), then the chunks after "WAVE" walked in
// `file`, from byte 12, to the first "fmt " of at least 16 bytes and the
// first "data". Odd sizes are padded to even; positions are 64-bit, so no
// declared size can wrap them. In an RF64 file a data size of 0xFFFFFFFF
// stands for the 64-bit one of the "ds64" chunk.
struct Located {
    Form form = Form::none;
    Chunks chunks;
    bool complete() const { return chunks.fmt_found && chunks.data_found; }
    Format format() const { return read_format(chunks.fmt, chunks.fmt_size); }
};
Located locate(std::FILE* file, const uint8_t* first_bytes);

// Positions `file` at `position`; false when that cannot be done.
bool seek_to(std::FILE* file, uint64_t position);

}  // namespace kelvra::wav
