#pragma once
// Runs a piece of a test in a forked child under a watchdog, so that a call
// that hangs fails the test in seconds instead of holding it up. The child
// writes what went wrong as lines into a pipe; a mark it sets just before a
// final step (exit, unload) lets the parent time that step to the child's end.
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "forked_child.h"

namespace kelvra::test {

inline int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

// What the child's body uses to speak to the parent.
class ChildReport {
public:
    explicit ChildReport(int fd) : fd_(fd) {}
    // One line of failure; the child goes on.
    void fail(const std::string& what) { line("fail " + what); }
    // Just before the step the parent times.
    void mark() { line("mark " + std::to_string(monotonic_ns())); }

private:
    void line(const std::string& text) {
        const std::string l = text + "\n";
        if (write(fd_, l.data(), l.size()) < 0) return;
    }
    int fd_;
};

struct ChildOutcome {
    int status = child_hung;  // as wait_for_child gives it
    std::string failures;     // the child's failure lines, joined
    double ms_after_mark = -1;  // from the last mark to the child's end; -1 without a mark
};

// Runs `body(report)` in a child and ends the child with _exit(0) when the
// body returns; a body may end the child itself (exit, return paths). The
// child is killed when it has not ended within `watchdog`.
template <typename Body>
ChildOutcome run_watched(std::chrono::milliseconds watchdog, Body body) {
    ChildOutcome outcome;
    int fds[2];
    if (pipe(fds) != 0) {
        outcome.failures = "no pipe";
        return outcome;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        // A group of its own: what it forks ends with it (see below).
        setpgid(0, 0);
        close(fds[0]);
        ChildReport report(fds[1]);
        body(report);
        std::fflush(nullptr);  // what the body printed
        _exit(0);
    }
    close(fds[1]);
    if (child > 0) setpgid(child, child);  // the child may not have run yet
    if (child < 0) {
        close(fds[0]);
        outcome.failures = "no fork";
        return outcome;
    }
    outcome.status = wait_for_child(child, watchdog);
    const int64_t ended = monotonic_ns();
    // Children of a child killed by the watchdog would outlive the test and
    // hold its output open.
    kill(-child, SIGKILL);
    // The child is gone: everything it wrote is in the pipe.
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    std::string said;
    char block[4096];
    for (ssize_t got; (got = read(fds[0], block, sizeof block)) > 0;) said.append(block, static_cast<std::size_t>(got));
    close(fds[0]);
    for (std::size_t at = 0; at < said.size();) {
        const std::size_t end = said.find('\n', at);
        const std::string l = said.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (l.rfind("fail ", 0) == 0) outcome.failures += l.substr(5) + "; ";
        if (l.rfind("mark ", 0) == 0) outcome.ms_after_mark = double(ended - std::stoll(l.substr(5))) / 1e6;
        at = end == std::string::npos ? said.size() : end + 1;
    }
    return outcome;
}

// A step's time in milliseconds, for the child's own checks.
template <typename Call>
double ms_taken(Call call) {
    const int64_t began = monotonic_ns();
    call();
    return double(monotonic_ns() - began) / 1e6;
}

}  // namespace kelvra::test
