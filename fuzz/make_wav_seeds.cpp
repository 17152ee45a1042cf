// make_wav_seeds DIR: writes the seed corpus for the WAV reader fuzzer.
// Each seed is a small file that takes the reader down one path: canonical
// and extended formats, every sample width and many channels, RF64, extra
// chunks, odd sizes, placeholder sizes, broken headers and files cut short.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian, low byte first. It takes 32 bits but stores the low 16, so a block size that
// outgrows the field wraps: 0xFFFF channels of 16 bits give 131070 (0x1FFFE), written as 0xFFFE.
void put_u16(Bytes& b, uint32_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put_u32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}
// Copies exactly four characters and no terminator, so an id must be at least that long; "fmt "
// needs its trailing space.
void put_id(Bytes& b, const char* id) { b.insert(b.end(), id, id + 4); }
// `more` must be a different vector from `b`: inserting a vector's own range into itself is
// undefined.
void append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }

// A chunk whose size field may lie; `pad` adds the byte that evens an odd size.
Bytes chunk(const char* id, const Bytes& payload, uint32_t declared, bool pad = true) {
    Bytes b;
    put_id(b, id);
    // Written as given and never checked against the payload. The pad byte below follows the real
    // payload length, not this value, and is not counted in it: five bytes declared as 5 take 8 +
    // 5 + 1 = 14 bytes, or 13 with `pad` false.
    put_u32(b, declared);
    append(b, payload);
    if (pad && payload.size() % 2) b.push_back(0);
    return b;
}
Bytes chunk(const char* id, const Bytes& payload) {
    return chunk(id, payload, static_cast<uint32_t>(payload.size()));
}

// Yields 16 bytes, with the block alignment at offset 12 and the width at 14. aligned_payload
// patches offsets 12 and 13, so the field order must stay.
Bytes fmt_payload(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes b;
    put_u16(b, tag);
    put_u16(b, channels);
    put_u32(b, rate);
    // Widths round up to whole bytes: 12 bits take (12 + 7) / 8 = 2 bytes, 20 bits take 3, and 0
    // bits give a block of 0.
    const uint32_t block = channels * ((bits + 7u) / 8u);
    put_u32(b, rate * block);
    put_u16(b, block);
    put_u16(b, bits);
    return b;
}

// The extensible form: 16 bytes as above, then the extension naming the
// sample format by the GUID whose first two bytes are the format tag.
Bytes extensible_payload(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t subformat = 1,
                         uint16_t valid_bits = 0) {
    Bytes b = fmt_payload(0xFFFE, channels, rate, bits);
    // Length of the extension that follows: 2 (valid bits) + 4 (mask) + 2 (subformat) + 14 (rest
    // of the GUID) = 22, for a payload of 40 bytes in all.
    put_u16(b, 22);
    // A `valid_bits` of 0 means the full container width; the 24-in-32 seed passes 24 with `bits`
    // 32.
    put_u16(b, valid_bits ? valid_bits : bits);
    put_u32(b, channels == 2 ? 3u : 4u);
    put_u16(b, subformat);
    const uint8_t guid_tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                   0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    b.insert(b.end(), guid_tail, guid_tail + sizeof guid_tail);
    return b;
}

// A ramp through the whole range, so every byte value occurs.
Bytes samples(std::size_t bytes) {
    Bytes b(bytes);
    // The cast wraps modulo 256: 11, 48, 85 and so on, with index 7 giving 270 - 256 = 14. As 37
    // is odd, no value repeats within 256 bytes, and each run writes the same corpus.
    for (std::size_t i = 0; i < bytes; ++i) b[i] = uint8_t(i * 37 + 11);
    return b;
}

Bytes riff(const Bytes& body, uint32_t declared) {
    Bytes b;
    put_id(b, "RIFF");
    put_u32(b, declared);
    put_id(b, "WAVE");
    append(b, body);
    return b;
}
// The size counts "WAVE" (4 bytes) and the body, but not the id and size field before them. 128
// data bytes make a body of 24 + 136 = 160, so 164 is declared in a file of 172 bytes.
Bytes riff(const Bytes& body) { return riff(body, static_cast<uint32_t>(body.size() + 4)); }

// Puts the RIFF size at offset 4, the data size at 40 and the first sample at 44 (12 + 8 + 16 +
// 8). The seeds in main that patch or cut a canonical file rely on these offsets.
Bytes canonical(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits, std::size_t data_bytes) {
    Bytes body = chunk("fmt ", fmt_payload(tag, channels, rate, bits));
    append(body, chunk("data", samples(data_bytes)));
    return riff(body);
}

// A format payload whose block alignment is given, not derived from the width.
Bytes aligned_payload(uint16_t channels, uint16_t block_align, uint16_t bits) {
    Bytes b = fmt_payload(1, channels, 48000, bits);
    // Only the alignment changes; the byte rate keeps the value derived from the width. For 3
    // channels of 12 bits, a derived block of 6 becomes 5, which does not divide evenly among the
    // channels.
    b[12] = uint8_t(block_align);
    b[13] = uint8_t(block_align >> 8);
    return b;
}

// RF64 (or BW64): 32-bit sizes of 0xFFFFFFFF, the real ones in "ds64".
Bytes rf64(const char* form, uint64_t data_size, uint32_t data_chunk_size, std::size_t data_bytes,
           bool with_ds64 = true) {
    Bytes b;
    put_id(b, form);
    put_u32(b, 0xFFFFFFFFu);
    put_id(b, "WAVE");
    // Without this chunk `data_size` goes unused, and the file has nothing to resolve its
    // 0xFFFFFFFF sizes.
    if (with_ds64) {
        Bytes sizes;
        put_u32(sizes, 0xFFFFFFFFu);  // RIFF size, low and high
        put_u32(sizes, 0);
        put_u32(sizes, static_cast<uint32_t>(data_size));
        // The 64-bit size is split low half first: 1 << 40 becomes 0 and then 256.
        put_u32(sizes, static_cast<uint32_t>(data_size >> 32));
        put_u32(sizes, 0);  // sample count
        put_u32(sizes, 0);
        put_u32(sizes, 0);  // table length
        append(b, chunk("ds64", sizes));
    }
    append(b, chunk("fmt ", fmt_payload(1, 2, 48000, 24)));
    // Three lengths can disagree here: the one in "ds64", the one in this chunk's header and the
    // bytes present. The small-data-chunk seed says 120, 30 and 120.
    append(b, chunk("data", samples(data_bytes), data_chunk_size));
    return b;
}

Bytes cut(Bytes b, std::size_t size) {
    // `b` is a copy, so a shared base such as mono16 stays whole for later seeds. A `size` beyond
    // the current length would append zeros instead of cutting.
    b.resize(size);
    return b;
}

Bytes with_u32_at(Bytes b, std::size_t at, uint32_t v) {
    // No bounds check: `at` + 4 must not exceed the size of `b`. The offsets used, 0, 4 and 40,
    // fit the 172-byte and 300-byte bases.
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
    return b;
}

Bytes before_data(const Bytes& fmt, const Bytes& extra, std::size_t data_bytes) {
    Bytes body = chunk("fmt ", fmt);
    // `extra` goes in as raw bytes, so it must already carry its own chunk header; an empty one
    // leaves "data" right after "fmt ".
    append(body, extra);
    append(body, chunk("data", samples(data_bytes)));
    return riff(body);
}

bool write_seed(const std::string& dir, const char* name, const Bytes& b) {
    const std::string path = dir + "/" + name;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), file) == b.size();
    // The close comes first in the expression so that it runs even after a short write. Its result
    // counts because buffered bytes may fail to reach the disk only then. An empty seed passes, as
    // 0 bytes written equals its size.
    return std::fclose(file) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_wav_seeds DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const Bytes mono16 = canonical(1, 1, 8000, 16, 128);
    const Bytes stereo16 = canonical(1, 2, 44100, 16, 256);
    const Bytes pcm16 = fmt_payload(1, 2, 22050, 16);
    Bytes list_payload;
    put_id(list_payload, "INFO");
    // The five-byte text, its terminator included, is odd, so the inner chunk gets a pad byte: the
    // payload is 4 + 8 + 5 + 1 = 18 bytes.
    append(list_payload, chunk("INAM", Bytes{'t', 'o', 'n', 'e', 0}));
    Bytes fact_payload;
    put_u32(fact_payload, 64);

    Bytes data_first = chunk("data", samples(64));
    append(data_first, chunk("fmt ", pcm16));
    // The two formats differ in channels, rate and width, so the choice between them shows in the
    // result: 64 data bytes are 64 frames under the first and 16 under the second.
    Bytes twice_fmt = chunk("fmt ", fmt_payload(1, 1, 8000, 8));
    append(twice_fmt, chunk("fmt ", pcm16));
    append(twice_fmt, chunk("data", samples(64)));
    Bytes fmt18 = pcm16;
    // An extension length of zero, which makes the 16-byte format 18 bytes long.
    put_u16(fmt18, 0);

    // The whole table is built in memory before the first file is written. Names must be unique,
    // since write_seed replaces an existing file.
    const struct {
        const char* name;
        Bytes bytes;
    } seeds[] = {
        {"mono-8bit.wav", canonical(1, 1, 8000, 8, 64)},
        {"mono-16bit.wav", mono16},
        {"stereo-8bit.wav", canonical(1, 2, 11025, 8, 128)},
        {"stereo-16bit.wav", stereo16},
        {"stereo-24bit.wav", canonical(1, 2, 48000, 24, 192)},
        {"mono-32bit.wav", canonical(1, 1, 48000, 32, 64)},
        {"float-32bit.wav", canonical(3, 1, 48000, 32, 64)},
        {"extensible-pcm.wav", before_data(extensible_payload(2, 48000, 16), {}, 128)},
        {"extensible-float.wav", before_data(extensible_payload(2, 48000, 32, 3), {}, 128)},
        {"extensible-24-in-32.wav", before_data(extensible_payload(2, 48000, 32, 1, 24), {}, 128)},
        {"extensible-6ch-32bit.wav", before_data(extensible_payload(6, 48000, 32), {}, 240)},
        {"4ch-24bit.wav", canonical(1, 4, 48000, 24, 240)},
        {"8ch-8bit.wav", canonical(1, 8, 8000, 8, 128)},
        {"3ch-32bit.wav", canonical(1, 3, 48000, 32, 120)},
        {"20-bits-in-24.wav", before_data(aligned_payload(2, 6, 20), {}, 120)},
        {"12-bits-in-32.wav", before_data(aligned_payload(1, 4, 12), {}, 64)},
        {"12-bits-unaligned.wav", before_data(aligned_payload(3, 5, 12), {}, 64)},
        {"40-bits.wav", canonical(1, 1, 8000, 40, 64)},
        {"rf64.wav", rf64("RF64", 120, 0xFFFFFFFFu, 120)},
        {"bw64.wav", rf64("BW64", 60, 0xFFFFFFFFu, 120)},
        {"rf64-small-data-chunk.wav", rf64("RF64", 120, 30, 120)},
        {"rf64-beyond-4gb.wav", rf64("RF64", uint64_t(1) << 40, 0xFFFFFFFFu, 120)},
        {"rf64-size-near-2-64.wav", rf64("RF64", ~uint64_t(0) - 3, 0xFFFFFFFFu, 120)},
        {"rf64-without-ds64.wav", rf64("RF64", 0, 0xFFFFFFFFu, 120, false)},
        {"rf64-cut-in-ds64.wav", cut(rf64("RF64", 120, 0xFFFFFFFFu, 120), 30)},
        {"extensible-short.wav", before_data(cut(extensible_payload(2, 48000, 16), 30), {}, 64)},
        {"fmt-18-bytes.wav", before_data(fmt18, {}, 64)},
        {"fmt-too-short.wav", before_data(cut(pcm16, 14), {}, 64)},
        {"list-before-data.wav", before_data(pcm16, chunk("LIST", list_payload), 128)},
        {"fact-before-data.wav", before_data(pcm16, chunk("fact", fact_payload), 128)},
        {"odd-chunk-padded.wav", before_data(pcm16, chunk("junk", samples(5)), 64)},
        {"odd-chunk-unpadded.wav", before_data(pcm16, chunk("junk", samples(5), 5, false), 64)},
        {"odd-data-size.wav", before_data(pcm16, {}, 63)},
        {"huge-chunk-before-data.wav", before_data(pcm16, chunk("junk", samples(8), 0xFFFFFFF0u), 64)},
        {"data-before-fmt.wav", riff(data_first)},
        {"fmt-twice.wav", riff(twice_fmt)},
        {"no-data-chunk.wav", riff(chunk("fmt ", pcm16))},
        {"placeholder-sizes.wav", with_u32_at(with_u32_at(stereo16, 4, 0xFFFFFFFFu), 40, 0xFFFFFFFFu)},
        {"placeholder-data-size.wav", with_u32_at(mono16, 40, 0xFFFFFFFFu)},
        {"riff-size-zero.wav", with_u32_at(mono16, 4, 0)},
        {"data-size-2-28.wav", with_u32_at(mono16, 40, 1u << 28)},
        {"data-size-larger-than-file.wav", with_u32_at(stereo16, 40, 100000)},
        {"zero-channels.wav", canonical(1, 0, 8000, 16, 64)},
        {"three-channels.wav", canonical(1, 3, 8000, 16, 96)},
        {"negative-channels.wav", canonical(1, 0xFFFF, 8000, 16, 64)},
        {"zero-bits.wav", canonical(1, 1, 8000, 0, 64)},
        {"12-bits.wav", canonical(1, 1, 8000, 12, 64)},
        {"negative-bits.wav", canonical(1, 2, 8000, 0xFFF0, 64)},
        {"header-only.wav", cut(mono16, 44)},
        {"cut-mid-sample.wav", cut(stereo16, 44 + 5)},
        {"cut-in-header.wav", cut(mono16, 30)},
        {"riff-wave-only.wav", cut(mono16, 12)},
        {"not-riff.wav", with_u32_at(mono16, 0, 0x58464952u)},  // "RIFX"
        {"empty.wav", {}},
    };
    for (const auto& seed : seeds) {
        // The first failure ends the run with status 1, leaving the seeds already written in
        // place. DIR must exist beforehand, as nothing here creates it.
        if (!write_seed(dir, seed.name, seed.bytes)) {
            std::fprintf(stderr, "make_wav_seeds: cannot write %s/%s\n", dir.c_str(), seed.name);
            return 1;
        }
    }
    return 0;
}
