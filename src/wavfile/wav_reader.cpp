#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "frame_unpacking.h"
#include "wav_chunks.h"
#include "wav_format.h"
#include "wav_header.h"
#include "wavfile.h"

namespace kelvra::wav {
namespace {

constexpr std::size_t read_block_bytes = 1 << 18;

// Where the format fields and the samples are: where the chunks put them, or,
// in a RIFF file that lacks a chunk, where the canonical header does.
struct Layout {
    Format format;
    uint64_t data_offset = header_size;
    uint64_t data_size = 0;
};

bool locate_layout(std::FILE* file, const uint8_t* header, Layout* layout) {
    const Located located = locate(file, header);
    if (located.form == Form::none) return false;
    if (located.form == Form::rf64 && !located.complete()) return false;
    const Chunks& chunks = located.chunks;
    // Without a data chunk the fixed layout holds, format chunk or not.
    const bool chunked = chunks.data_found;
    layout->format = chunked && chunks.fmt_found ? located.format()
                                                 : read_format(header + offset::format_tag, fmt_basic_size);
    layout->data_offset = chunked ? chunks.data_offset : header_size;
    layout->data_size = chunked ? chunks.data_size : get_u32le(header + offset::data_size);
    return true;
}

// Reads up to `frames` frames and returns how many whole frames the file held.
int64_t read_samples(std::FILE* file, const FrameLayout& layout, int64_t frames, int16_t* left,
                     int16_t* right) {
    const std::size_t frame_bytes = layout.frame_bytes();
    // Small enough to stay in cache between the read and the unpacking, and
    // no bigger than the file needs; left uninitialised, as fread fills it.
    const std::size_t block_frames = static_cast<std::size_t>(
        std::max<int64_t>(1, std::min<int64_t>(frames, static_cast<int64_t>(read_block_bytes / frame_bytes))));
    const std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[block_frames * frame_bytes]);
    if (!block) return 0;
    const bool stereo = layout.channels == 2;
    int64_t done = 0;
    while (done < frames) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<int64_t>(frames - done, static_cast<int64_t>(block_frames)));
        const std::size_t got = std::fread(block.get(), frame_bytes, want, file);
        unpack_frames(block.get(), got, layout, left + done, stereo ? right + done : nullptr);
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
    const bool accepted = std::fread(header, 1, header_size, file) == header_size &&
                          locate_layout(file, header, &layout) && layout.format.tag == tag::pcm &&
                          layout.format.channels > 0 && layout.format.bits > 0;
    if (!accepted) {
        std::fclose(file);
        return -1;
    }

    const Format& format = layout.format;
    const unsigned sample_bytes = container_bytes(format);
    // 64 bits: no declared size overflows; a placeholder size reads to the end
    // of the data. Wider than 32 bits nothing is stored, and the count keeps
    // the arithmetic of the declared width.
    const uint64_t ch = static_cast<uint64_t>(format.channels);
    const uint64_t bits = static_cast<uint64_t>(format.bits);
    const uint64_t declared = sample_bytes                          ? layout.data_size / (sample_bytes * ch)
                              : layout.data_size > UINT64_MAX / 8 ? UINT64_MAX
                                                                  : layout.data_size * 8 / ch / bits;
    int64_t n = std::min<uint64_t>(declared, INT32_MAX);
    if (n > maxframes) n = maxframes;
    *channels = format.channels;
    *samplerate = static_cast<int32_t>(format.rate);
    if (n > 0 && sample_bytes) {
        const FrameLayout frame{sample_bytes, static_cast<unsigned>(format.channels)};
        n = seek_to(file, layout.data_offset) ? read_samples(file, frame, n, left, right) : 0;
    }
    // Fits: clamped to maxframes above.
    *frames = static_cast<int32_t>(n);
    std::fclose(file);
    return 1;
}

}  // namespace kelvra::wav
