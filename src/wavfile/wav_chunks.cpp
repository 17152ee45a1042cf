/*
 * Recognises a WAVE form from a file's opening bytes, then walks the chunks to find the format
 * bytes and the position and size of the samples. locate() touches the file only once read_form()
 * has accepted the form. The walk seeks to each chunk afresh, so the position the file had before
 * does not matter. A failed seek or short chunk header ends it, leaving whatever was found so far.
 */
#include "wav_chunks.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "wav_header.h"

namespace kelvra::wav {

Form read_form(const uint8_t* first_bytes) {
    if (std::memcmp(first_bytes + offset::wave, "WAVE", 4) != 0) return Form::none;
    if (std::memcmp(first_bytes, "RIFF", 4) == 0) return Form::riff;
    if (std::memcmp(first_bytes, "RF64", 4) == 0 || std::memcmp(first_bytes, "BW64", 4) == 0) return Form::rf64;
    return Form::none;
}

bool seek_to(std::FILE* file, uint64_t position) {
    // fseek takes a long, so where long has 32 bits a position past 2^31 - 1 is refused instead of
    // being cut short.
    return position <= static_cast<uint64_t>(LONG_MAX) &&
           std::fseek(file, static_cast<long>(position), SEEK_SET) == 0;
}

namespace {

constexpr uint32_t size_in_ds64 = 0xFFFFFFFFu;
constexpr std::size_t ds64_data_size_offset = 8;
constexpr std::size_t ds64_least_size = 16;  // the RIFF and data sizes

uint64_t get_u64le(const uint8_t* p) { return get_u32le(p) | uint64_t(get_u32le(p + 4)) << 32; }

Chunks walk_chunks(std::FILE* file, Form form) {
    Chunks found;
    bool ds64_found = false;
    uint64_t ds64_data_size = 0;
    uint64_t position = offset::fmt_chunk;
    uint8_t chunk[8];
    while (!(found.fmt_found && found.data_found) && seek_to(file, position) &&
           std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk) {
        uint64_t size = get_u32le(chunk + 4);
        const uint64_t payload = position + sizeof chunk;
        // A format chunk under 16 bytes is passed over, and a later one can still be taken.
        if (!found.fmt_found && std::memcmp(chunk, "fmt ", 4) == 0 && size >= fmt_basic_size) {
            const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(size, fmt_extensible_size));
            if (std::fread(found.fmt, 1, want, file) == want) {
                found.fmt_size = want;
                found.fmt_found = true;
            }
        } else if (!found.data_found && std::memcmp(chunk, "data", 4) == 0) {
            // This works only when "ds64" came earlier in the file; otherwise the 32-bit value
            // stands as the size.
            if (ds64_found && size == size_in_ds64) size = ds64_data_size;
            found.data_offset = payload;
            found.data_size = size;
            found.data_found = true;
        } else if (form == Form::rf64 && !ds64_found && std::memcmp(chunk, "ds64", 4) == 0 &&
                   size >= ds64_least_size) {
            uint8_t sizes[ds64_least_size];
            if (std::fread(sizes, 1, sizeof sizes, file) == sizeof sizes) {
                ds64_data_size = get_u64le(sizes + ds64_data_size_offset);
                ds64_found = true;
            }
        }
        // A 64-bit size can reach past any position a file has: the walk ends there.
        if (size > UINT64_MAX / 2) break;
        // The pad byte is not part of the declared size: from position 12, size 16 leads to 36,
        // and size 17 to 38.
        position = payload + size + (size & 1u);
    }
    return found;
}

}  // namespace

Located locate(std::FILE* file, const uint8_t* first_bytes) {
    Located located;
    located.form = read_form(first_bytes);
    if (located.form != Form::none) located.chunks = walk_chunks(file, located.form);
    return located;
}

}  // namespace kelvra::wav
