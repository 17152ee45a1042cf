#pragma once
// Calls openwav on bytes written to a file of their own and keeps everything
// it reported, with both arrays filled with a sentinel beforehand.
#include <string>
#include <vector>

#include "kelvra.h"
#include "support/temp_dir.h"
#include "wavfile/wav_builder.h"

namespace kelvra::test {

constexpr int16_t untouched = 0x3C3C;
constexpr int32_t unset = -77;

struct Read {
    int32_t result = 0, channels = unset, rate = unset, frames = unset;
    std::vector<int16_t> left, right;
};

inline Read open_path(const std::string& path, int32_t maxframes, std::size_t capacity) {
    Read r;
    r.left.assign(capacity, untouched);
    r.right.assign(capacity, untouched);
    r.result = openwav(path.c_str(), &r.channels, &r.rate, &r.frames, maxframes, r.left.data(), r.right.data());
    return r;
}

inline Read open_bytes(const std::vector<uint8_t>& bytes, int32_t maxframes, std::size_t capacity = 64) {
    TempDir dir;
    const std::string path = dir.file("in.wav");
    write_bytes(path, bytes);
    return open_path(path, maxframes, capacity);
}

inline std::vector<uint8_t> le16(const std::vector<int16_t>& s) { return WavBuilder().samples16(s).bytes(); }

inline std::vector<int16_t> prefix(const std::vector<int16_t>& v, std::size_t n) {
    return {v.begin(), v.begin() + static_cast<std::ptrdiff_t>(n)};
}

}  // namespace kelvra::test
