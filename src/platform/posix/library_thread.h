#pragma once
// Threads the library starts for itself. They take no asynchronous signals,
// which stay with the host's own threads where the host expects them, and an
// exception ends the thread's work instead of the process. Such a thread may
// outlive an unload of the library (one stuck in a device call, say), so the
// first one started keeps the library mapped for the rest of the process, as
// system libraries that own threads do: an unload then returns at once and
// leaves the library's threads their code.
#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

namespace kelvra::platform::posix {

void keep_library_loaded();

template <typename Work>
std::thread start_library_thread(Work work) {
    keep_library_loaded();
    sigset_t blocked, previous;
    sigfillset(&blocked);
    // Faults go to the thread that caused them and cannot be held back.
    for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS}) sigdelset(&blocked, fault);
    // The new thread inherits the mask; the caller's own comes back after.
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    struct Restore {
        sigset_t mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};
    return std::thread([work = std::move(work)]() mutable {
        try {
            work();
        } catch (...) {
        }
    });
}

}  // namespace kelvra::platform::posix
