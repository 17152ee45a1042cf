#pragma once
// Builds WAV files byte by byte, so tests can lay out chunks as other tools do.
#include <cstdint>
#include <string>
#include <vector>

namespace kelvra::test {

class WavBuilder {
public:
    WavBuilder& text(const std::string& s) {
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    WavBuilder& u16(uint16_t v) {
        bytes_.push_back(uint8_t(v));
        bytes_.push_back(uint8_t(v >> 8));
        return *this;
    }
    WavBuilder& u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    WavBuilder& raw(const std::vector<uint8_t>& b) {
        bytes_.insert(bytes_.end(), b.begin(), b.end());
        return *this;
    }
    WavBuilder& samples16(const std::vector<int16_t>& s) {
        for (int16_t v : s) u16(uint16_t(v));
        return *this;
    }
    // A chunk with its id, size and payload, padded to even length.
    WavBuilder& chunk(const std::string& id, const std::vector<uint8_t>& payload) {
        text(id).u32(uint32_t(payload.size())).raw(payload);
        if (payload.size() % 2) bytes_.push_back(0);
        return *this;
    }
    // The 16 bytes of a PCM format chunk's payload.
    static std::vector<uint8_t> fmt_payload(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
        WavBuilder b;
        b.u16(tag).u16(channels).u32(rate).u32(rate * channels * bits / 8).u16(channels * bits / 8).u16(bits);
        return b.bytes();
    }
    // "RIFF", a size, "WAVE": the start of every file.
    static WavBuilder riff(uint32_t size = 0) {
        WavBuilder b;
        b.text("RIFF").u32(size).text("WAVE");
        return b;
    }
    // The canonical 44-byte layout followed by `data`.
    static std::vector<uint8_t> canonical(uint16_t tag, int16_t channels, uint32_t rate, int16_t bits,
                                          uint32_t data_size, const std::vector<uint8_t>& data) {
        WavBuilder b = riff(data_size + 36);
        b.text("fmt ").u32(16).u16(tag).u16(uint16_t(channels)).u32(rate);
        b.u32(rate * uint32_t(channels) * uint32_t(bits) / 8).u16(uint16_t(channels * bits / 8)).u16(uint16_t(bits));
        b.text("data").u32(data_size).raw(data);
        return b.bytes();
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    // The bytes with the RIFF size filled in from the length of what follows it.
    std::vector<uint8_t> with_riff_size() const {
        std::vector<uint8_t> out = bytes_;
        const uint32_t size = static_cast<uint32_t>(out.size() - 8);
        for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(size >> (8 * i));
        return out;
    }

private:
    std::vector<uint8_t> bytes_;
};

}  // namespace kelvra::test
