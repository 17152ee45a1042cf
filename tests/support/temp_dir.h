/*
 * Gives a test a uniquely named directory that lives as long as its TempDir object, and reads,
 * writes and decodes small binary files. The integer readers take the byte vector read_bytes
 * returns and an offset into it.
 */
#pragma once
// A folder of its own for one test, removed with everything in it afterwards,
// and the byte-level file helpers the tests share.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace kelvra::test {

class TempDir {
public:
    TempDir() {
        std::random_device seed;
        for (;;) {
            const auto candidate = std::filesystem::temp_directory_path() /
                                   ("kelvra-test-" + std::to_string(seed()) + "-" + std::to_string(seed()));
            // create_directory is false when the name is taken: try another.
            if (std::filesystem::create_directory(candidate)) {
                path_ = candidate.string();
                break;
            }
        }
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the process from a destructor.
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // Only builds the path; nothing is created.
    std::string file(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }
    std::string operator/(const std::string& name) const { return file(name); }

private:
    std::string path_;
};

inline std::vector<uint8_t> read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held before.
inline void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Little-endian: 44 AC 00 00 in hex reads as 44100. Each byte is widened before its shift, and
// at() throws when fewer than four bytes remain.
inline uint32_t u32_at(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8 | uint32_t(b.at(at + 2)) << 16 | uint32_t(b.at(at + 3)) << 24;
}
inline uint16_t u16_at(const std::vector<uint8_t>& b, std::size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

}  // namespace kelvra::test
