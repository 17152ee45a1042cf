#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "wav_chunks.h"
#include "wav_header.h"
#include "wavfile.h"

namespace kelvra::wav {
namespace {

constexpr std::size_t read_block_bytes = 1 << 18;

// Where the format fields and the samples are: where the chunks put them, or
// without a data chunk where the canonical header does.
struct Layout {
    uint8_t fmt[fmt_extensible_size] = {};
    std::size_t fmt_size = fmt_basic_size;
    uint64_t data_offset = header_size;
    uint32_t data_size = 0;
};

Layout locate_layout(std::FILE* file, const uint8_t* header) {
    Layout layout;
    std::memcpy(layout.fmt, header + offset::format_tag, fmt_basic_size);
    layout.data_size = get_u32le(header + offset::data_size);
    const Chunks chunks = walk_chunks(file);
    if (!chunks.data_found) return layout;
    if (chunks.fmt_found) {
        std::memcpy(layout.fmt, chunks.fmt, chunks.fmt_size);
        layout.fmt_size = chunks.fmt_size;
    }
    layout.data_offset = chunks.data_offset;
    layout.data_size = chunks.data_size;
    return layout;
}

// Unpacks `count` frames of `block` into the channel arrays. One loop per
// layout, with nothing decided per sample, so the compiler can vectorise it.
void unpack_frames(const uint8_t* block, std::size_t count, int bits, bool stereo, int16_t* left,
                   int16_t* right) {
    // 8-bit samples are centred on 128 but keep their scale.
    if (bits == 8 && stereo) {
        for (std::size_t i = 0; i < count; ++i) {
            left[i] = static_cast<int16_t>(block[2 * i] - 128);
            right[i] = static_cast<int16_t>(block[2 * i + 1] - 128);
        }
    } else if (bits == 8) {
        for (std::size_t i = 0; i < count; ++i) left[i] = static_cast<int16_t>(block[i] - 128);
    } else if (stereo) {
        for (std::size_t i = 0; i < count; ++i) {
            left[i] = static_cast<int16_t>(get_u16le(block + 4 * i));
            right[i] = static_cast<int16_t>(get_u16le(block + 4 * i + 2));
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) left[i] = static_cast<int16_t>(get_u16le(block + 2 * i));
    }
}

// Reads up to `frames` frames and returns how many whole frames the file held.
int64_t read_samples(std::FILE* file, int bits, bool stereo, int64_t frames, int16_t* left,
                     int16_t* right) {
    const std::size_t sample_bytes = bits == 8 ? 1 : 2;
    const std::size_t frame_bytes = sample_bytes * (stereo ? 2 : 1);
    // Small enough to stay in cache between the read and the unpacking, and
    // no bigger than the file needs; left uninitialised, as fread fills it.
    const std::size_t block_frames =
        static_cast<std::size_t>(std::min<int64_t>(frames, read_block_bytes / frame_bytes));
    const std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[block_frames * frame_bytes]);
    if (!block) return 0;
    int64_t done = 0;
    while (done < frames) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<int64_t>(frames - done, static_cast<int64_t>(block_frames)));
        const std::size_t got = std::fread(block.get(), frame_bytes, want, file);
        unpack_frames(block.get(), got, bits, stereo, left + done, stereo ? right + done : nullptr);
        done += static_cast<int64_t>(got);
        if (got < want) break;
    }
    return done;
}

}  // namespace

int32_t read_file(const char* filename, int32_t* channels, int32_t* samplerate, int32_t* frames,
                  int32_t maxframes, int16_t* left, int16_t* right) {
    std::FILE* file = std::fopen(filename, "rb");
    if (!file) return -1;
    // The samples are read in large blocks straight into the unpacking
    // buffer; stdio's own buffer would split each block in two reads and copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    uint8_t header[header_size];
    Layout layout;
    bool accepted = std::fread(header, 1, header_size, file) == header_size &&
                    std::memcmp(header, "RIFF", 4) == 0 &&
                    std::memcmp(header + offset::wave, "WAVE", 4) == 0;
    if (accepted) {
        layout = locate_layout(file, header);
        accepted = is_pcm_format(layout.fmt, layout.fmt_size);
    }
    const int16_t ch = static_cast<int16_t>(get_u16le(layout.fmt + 2));
    const int16_t bits = static_cast<int16_t>(get_u16le(layout.fmt + 14));
    if (!accepted || ch <= 0 || bits <= 0) {
        std::fclose(file);
        return -1;
    }

    // 64 bits: no declared size overflows; a placeholder size reads to the end of the data.
    int64_t n = (static_cast<int64_t>(layout.data_size) * 8 / ch) / bits;
    if (n > maxframes) n = maxframes;
    *channels = ch;
    *samplerate = static_cast<int32_t>(get_u32le(layout.fmt + 4));
    if (n > 0 && (bits == 8 || bits == 16)) {
        n = seek_to(file, layout.data_offset) ? read_samples(file, bits, ch == 2, n, left, right) : 0;
    }
    // Fits: clamped to maxframes above.
    *frames = static_cast<int32_t>(n);
    std::fclose(file);
    return 1;
}

}  // namespace kelvra::wav
