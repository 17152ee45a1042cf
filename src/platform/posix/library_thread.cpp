#include "library_thread.h"

#include <time.h>

namespace kelvra::platform::posix {

bool join_within(pthread_t thread, std::chrono::milliseconds bound) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    const long long ns = until.tv_nsec + static_cast<long long>(bound.count() % 1000) * 1000000;
    until.tv_sec += static_cast<time_t>(bound.count() / 1000 + ns / 1000000000);
    until.tv_nsec = static_cast<long>(ns % 1000000000);
    return pthread_timedjoin_np(thread, nullptr, &until) == 0;
}

}  // namespace kelvra::platform::posix
