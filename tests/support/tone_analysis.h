#pragma once
// Measures what came back from a sound device: loudness and frequency.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kelvra::test {

inline double rms(const int16_t* s, std::size_t n) {
    double sum = 0;
    for (std::size_t i = 0; i < n; ++i) sum += double(s[i]) * s[i];
    return n ? std::sqrt(sum / n) : 0;
}

// From the first to the last upward zero crossing, placed between samples
// by interpolation: accurate to well under a percent over a few dozen cycles.
inline double frequency(const int16_t* s, std::size_t n, double rate) {
    double first = -1, last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            const double at = double(i - 1) + double(-s[i - 1]) / (double(s[i]) - s[i - 1]);
            if (first < 0) first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0 : (crossings - 1) * rate / (last - first);
}

inline double frequency(const std::vector<int16_t>& s, double rate) { return frequency(s.data(), s.size(), rate); }

// The sound in windows of `window` samples: silent (frequency 0) or a tone.
struct Window {
    bool loud;
    double hz;
};

inline std::vector<Window> windows(const std::vector<int16_t>& s, std::size_t window, double rate, double loud_rms) {
    std::vector<Window> out;
    for (std::size_t at = 0; at + window <= s.size(); at += window) {
        const bool loud = rms(s.data() + at, window) > loud_rms;
        out.push_back({loud, loud ? frequency(s.data() + at, window, rate) : 0});
    }
    return out;
}

}  // namespace kelvra::test
