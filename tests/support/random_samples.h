#pragma once
// Reproducible samples over the whole 16-bit range.
#include <cstdint>
#include <random>
#include <vector>

namespace kelvra::test {

inline std::vector<int16_t> random_samples(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> dist(-32768, 32767);
    std::vector<int16_t> out(n);
    for (auto& s : out) s = static_cast<int16_t>(dist(gen));
    return out;
}

}  // namespace kelvra::test
