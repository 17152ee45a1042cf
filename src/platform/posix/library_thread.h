#pragma once
// Threads the library starts for itself. They take no asynchronous signals,
// which stay with the host's own threads where the host expects them, and an
// exception ends the thread's work instead of the process. Each stays
// joinable, so that exit can wait a bounded while for it to leave the
// library's code. The library they run in is never unloaded (the exported
// front is), so one stuck in a device call returns into mapped code.
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <utility>

namespace kelvra::platform::posix {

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
