// Kernel services on POSIX systems.
#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <ctime>

#include "../system.h"

namespace kelvra::platform {

// The build asks for 64-bit file offsets, so files past 2 GiB work on 32-bit systems too.
static_assert(sizeof(off_t) == 8, "64-bit file offsets");

void sleep_ms(uint32_t milliseconds) {
    timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

uint64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

std::size_t max_path_length() { return PATH_MAX - 1; }

}  // namespace kelvra::platform
