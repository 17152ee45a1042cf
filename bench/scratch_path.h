#pragma once
#include <string>

namespace kelvra::bench {

// A path for a scratch file named `name`, on a memory file system when there
// is one, so the I/O benchmarks measure the code and not the disk.
std::string scratch_path(const char* name);

}  // namespace kelvra::bench
