#include <dlfcn.h>
#include <time.h>

#include <atomic>
#include <cerrno>

#include "library_thread.h"

namespace kelvra::platform::posix {

namespace {
// A flag, not a first-use initializer: a child forked while another thread
// pins would otherwise inherit the initializer half done and wait for it.
std::atomic<bool> kept{false};
}  // namespace

bool library_kept_loaded() { return kept.load(std::memory_order_acquire); }

void keep_library_loaded() {
    if (kept.exchange(true)) return;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&keep_library_loaded), &info) == 0 || !info.dli_fname) return;
    // The reference is never given back; inside a program (the tests link
    // the layer statically) there is no library to find, and none to keep.
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

bool join_within(pthread_t thread, std::chrono::milliseconds bound) {
    timespec until{};
    clock_gettime(CLOCK_REALTIME, &until);
    const long long ns = until.tv_nsec + static_cast<long long>(bound.count() % 1000) * 1000000;
    until.tv_sec += static_cast<time_t>(bound.count() / 1000 + ns / 1000000000);
    until.tv_nsec = static_cast<long>(ns % 1000000000);
    return pthread_timedjoin_np(thread, nullptr, &until) == 0;
}

}  // namespace kelvra::platform::posix
