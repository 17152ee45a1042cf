/*
 * Builds scratch names from /dev/shm if writable, else TMPDIR, else /tmp; the process id separates
 * concurrent runs.
 */
#include "scratch_path.h"

#include <unistd.h>

#include <cstdlib>

namespace kelvra::bench {

std::string scratch_path(const char* name) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
    return std::string(dir ? dir : "/tmp") + "/kelvra-bench-" + std::to_string(getpid()) + "-" + name;
}

}  // namespace kelvra::bench
