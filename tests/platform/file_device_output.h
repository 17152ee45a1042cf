#pragma once
// What ALSA's file device of support/alsa_home.h has written so far. The
// device keeps no time, so a loop grows its file until it is stopped.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/alsa_home.h"

namespace kelvra::test {

inline std::uintmax_t output_size(const std::string& output) {
    std::error_code missing;
    const auto bytes = std::filesystem::file_size(output, missing);
    return missing ? 0 : bytes;
}

// The samples written so far, up to the size the file has now: a loop that
// was not stopped cannot make the read endless.
inline std::vector<int16_t> output_samples(const std::string& output) {
    std::vector<uint8_t> bytes(static_cast<std::size_t>(output_size(output)));
    std::ifstream(output, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return raw_samples(bytes);
}

// False when `bytes` had not arrived within ten seconds.
inline bool wait_for_output(const std::string& output, std::uintmax_t bytes) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output_size(output) < bytes) {
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace kelvra::test
