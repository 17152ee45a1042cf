#pragma once
// POSIX helpers for tests of the platform layer, on top of the shared temporary folder.
#include <unistd.h>

#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace kelvra::test {

using TempFolder = TempDir;

inline bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// The samples behind a canonical 44-byte header.
inline std::vector<int16_t> samples_after_header(const std::vector<uint8_t>& file) {
    std::vector<int16_t> out;
    for (std::size_t i = 44; i + 1 < file.size(); i += 2) out.push_back(static_cast<int16_t>(u16_at(file, i)));
    return out;
}

// Runs the test's body in a current directory of its own.
class CurrentDirectory {
public:
    explicit CurrentDirectory(const std::string& path) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~CurrentDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
    }

private:
    std::filesystem::path previous_;
};

}  // namespace kelvra::test
