#pragma once
// Waiting for a forked child without hanging the test when the child hangs.
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kelvra::test {

constexpr int child_hung = -1;
constexpr int child_crashed = -2;

// Whether the child ended within `bound`; a descriptor for the process wakes
// the wait the moment it ends, where the kernel offers one.
inline bool child_ends_within(pid_t child, std::chrono::milliseconds bound) {
    const int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (handle >= 0) {
        pollfd ready{handle, POLLIN, 0};
        const bool ended = poll(&ready, 1, static_cast<int>(bound.count())) == 1;
        close(handle);
        return ended;
    }
    const auto give_up = std::chrono::steady_clock::now() + bound;
    for (;;) {
        siginfo_t info{};
        // WNOWAIT: the child is reaped by the caller, not here.
        if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == child)
            return true;
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The child's exit status; child_hung when it did not end within `bound`
// (it is killed then), child_crashed when a signal ended it.
inline int wait_for_child(pid_t child, std::chrono::milliseconds bound) {
    const bool ended = child_ends_within(child, bound);
    if (!ended) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    if (!ended) return child_hung;
    return WIFEXITED(status) ? WEXITSTATUS(status) : child_crashed;
}

}  // namespace kelvra::test
