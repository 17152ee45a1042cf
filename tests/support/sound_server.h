#pragma once
// The private sound server of the real-sound stages, to freeze, thaw, kill and
// start again from a test. The stage lists the server's PIDs in a file
// (KELVRA_TEST_SERVER_PIDS) and gives the command that starts it again
// (KELVRA_TEST_SERVER_RESTART), which rewrites that list.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace kelvra::test {

class SoundServer {
public:
    SoundServer() {
        if (const char* p = std::getenv("KELVRA_TEST_SERVER_PIDS")) pids_file_ = p;
        if (const char* r = std::getenv("KELVRA_TEST_SERVER_RESTART")) restart_ = r;
    }
    bool configured() const { return !pids_file_.empty() && !restart_.empty(); }

    void freeze() const { signal_all(SIGSTOP); }
    void thaw() const { signal_all(SIGCONT); }
    // Killed at once, and gone when this returns.
    void kill_now() const {
        signal_all(SIGKILL);
        for (pid_t pid : pids()) {
            for (int i = 0; i < 500 && alive(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool running() const {
        const auto all = pids();
        for (pid_t pid : all)
            if (!alive(pid)) return false;
        return !all.empty();
    }
    // Answers again when this returns true.
    bool restart() const { return std::system(restart_.c_str()) == 0; }

private:
    // A server the stage started stays a zombie until the stage reaps it.
    static bool alive(pid_t pid) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
        std::string stat;
        if (!std::getline(in, stat)) return false;
        const auto name_end = stat.rfind(')');
        return name_end != std::string::npos && name_end + 2 < stat.size() && stat[name_end + 2] != 'Z';
    }
    std::vector<pid_t> pids() const {
        std::vector<pid_t> out;
        std::ifstream in(pids_file_);
        for (long pid; in >> pid;)
            if (pid > 1) out.push_back(static_cast<pid_t>(pid));
        return out;
    }
    void signal_all(int sig) const {
        for (pid_t pid : pids()) ::kill(pid, sig);
    }
    std::string pids_file_, restart_;
};

}  // namespace kelvra::test
