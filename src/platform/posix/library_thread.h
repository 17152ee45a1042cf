#pragma once
// Threads the library starts for itself. They take no asynchronous signals,
// which stay with the host's own threads where the host expects them, and an
// exception ends the thread's work instead of the process. Each stays
// joinable, so that an unload can make sure none is left in the library's
// code; one that may outlive an unload (stuck in a device call, say) keeps
// the library mapped for the rest of the process, as system libraries that
// own threads do.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <utility>

namespace kelvra::platform::posix {

// From now on an unload leaves the library mapped.
void keep_library_loaded();
// Whether keep_library_loaded has been called.
bool library_kept_loaded();

// Waits up to `bound` for `thread` to end; true when it has, and is joined.
bool join_within(pthread_t thread, std::chrono::milliseconds bound);

template <typename Work>
bool start_library_thread(Work work, pthread_t* thread) {
    std::unique_ptr<Work> owned(new Work(std::move(work)));
    sigset_t blocked, previous;
    sigfillset(&blocked);
    // Faults go to the thread that caused them and cannot be held back.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
    // The new thread inherits the mask; the caller's own comes back after.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    const auto run = [](void* w) -> void* {
        std::unique_ptr<Work> mine(static_cast<Work*>(w));
        try {
            (*mine)();
        } catch (...) {
        }
        return nullptr;
    };
    const bool started = pthread_create(thread, nullptr, run, owned.get()) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    if (started) owned.release();
    return started;
}

}  // namespace kelvra::platform::posix
