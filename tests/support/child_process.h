/*
 * Starts a program with posix_spawnp and keeps one end of a pipe to it. If the pipe or the spawn
 * fails, running() returns false.
 */
#pragma once
// A helper program run beside a test, talking through a pipe to its standard
// input or from its standard output; ended when the object goes.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace kelvra::test {

class ChildProcess {
public:
    enum class Pipe { to_stdin, from_stdout };

    ChildProcess(const std::vector<std::string>& argv, Pipe pipe_end) {
        int fds[2];
        if (pipe(fds) != 0) return;
        const int child_end = pipe_end == Pipe::to_stdin ? fds[0] : fds[1];
        fd_ = pipe_end == Pipe::to_stdin ? fds[1] : fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, child_end, pipe_end == Pipe::to_stdin ? 0 : 1);
        // A child reading its standard input would otherwise hold a write end of the same pipe and
        // never see end of file.
        posix_spawn_file_actions_addclose(&actions, fd_);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's copy closed, a reader here can see end of file once the child has
        // gone.
        close(child_end);
    }
    ~ChildProcess() { end(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const { return pid_ > 0; }
    int fd() const { return fd_; }

    // Can be called again, as both members are reset to -1. waitpid blocks until the child has
    // ended and leaves no zombie.
    void end() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
};

}  // namespace kelvra::test
