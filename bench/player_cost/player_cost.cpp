// What playing a file costs the host, beside the servers' own players, and
// how quickly a sound starts, replaces another and stops. Run by
// scripts/bench-player.sh against a private sound server; not a test.
//   player_cost cost RUNS        CPU time and voluntary context switches of
//                                each player over a 5 s and a 15 s file, from
//                                the resource use of the finished child (every
//                                thread of it, those ended too)
//   player_cost timing ROUNDS    onset, replace and stop as heard on the
//                                monitor of the default sink (MONITOR)
//   player_cost play FILE MS     (a child of `cost`) plays FILE through the
//                                library and waits MS milliseconds
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kelvra.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int32_t rate = 44100;


std::string tone_file(const std::string& path, int seconds, int16_t amplitude) {
    std::vector<int16_t> s(static_cast<std::size_t>(rate) * seconds);
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(amplitude * std::sin(2 * M_PI * 440.0 * double(i) / rate));
    savewav16(path.c_str(), 1, rate, static_cast<int32_t>(s.size()), s.data(), s.data());
    return path;
}

struct Cost {
    double cpu_ms;
    long switches;
};

// Runs `argv` to its end; its resource use, every thread of it included.
Cost run_child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage use{};
    wait4(child, &status, 0, &use);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {-1, -1};
    const double cpu = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1e3 + (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e3;
    return {cpu, use.ru_nvcsw};
}

// The costs of one player's runs of one file.
struct Costs {
    std::vector<double> cpu, switches;
    void add(const Cost& c) {
        if (c.cpu_ms < 0) return;
        cpu.push_back(c.cpu_ms);
        switches.push_back(static_cast<double>(c.switches));
    }
    // The median; negative when it never ran.
    Cost median() const {
        if (cpu.empty()) return {-1, -1};
        std::vector<double> c = cpu, s = switches;
        std::sort(c.begin(), c.end());
        std::sort(s.begin(), s.end());
        return {c[c.size() / 2], static_cast<long>(s[s.size() / 2])};
    }
};

// Each player on a short and a long file: the whole cost of each, and what a
// second of sound costs, the difference over the difference in length, which
// leaves out what starting the program costs. The players take turns run by
// run, so that a change in the machine's load meets them alike.
int cost(const char* self, int runs) {
    constexpr int short_s = 5, long_s = 15;
    const std::string short_file = tone_file("/tmp/kelvra_player_short.wav", short_s, 8000);
    const std::string long_file = tone_file("/tmp/kelvra_player_long.wav", long_s, 8000);
    const auto args = [&](const std::string& player, const std::string& file, int seconds) -> std::vector<std::string> {
        if (player == "kelvra") return {self, "play", file, std::to_string(seconds * 1000 + 700)};
        if (player == "aplay") return {"aplay", "-q", file};
        return {"paplay", file};
    };
    const char* const players[] = {"kelvra", "aplay", "paplay"};
    Costs shorter[3], longer[3];
    for (int r = 0; r < runs; ++r)
        for (int p = 0; p < 3; ++p) {
            shorter[p].add(run_child(args(players[p], short_file, short_s)));
            longer[p].add(run_child(args(players[p], long_file, long_s)));
        }
    std::printf("%-8s %12s %12s %12s %12s   (medians of %d runs; per second: (%d s - %d s) / %d)\n", "player",
                "cpu ms, 15 s", "switches", "cpu ms / s", "switches / s", runs, long_s, short_s, long_s - short_s);
    for (int p = 0; p < 3; ++p) {
        const Cost s = shorter[p].median(), l = longer[p].median();
        if (s.cpu_ms < 0 || l.cpu_ms < 0) {
            std::printf("%-8s did not run\n", players[p]);
            continue;
        }
        const double span = long_s - short_s;
        std::printf("%-8s %12.1f %12ld %12.2f %12.1f\n", players[p], l.cpu_ms, l.switches, (l.cpu_ms - s.cpu_ms) / span,
                    double(l.switches - s.switches) / span);
    }
    return 0;
}

int play(const char* file, int wait_ms) {
    if (Playfile(file, 1) == 0) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(wait_ms));
    return 0;
}

// What reaches the monitor, each block stamped with when it arrived.
class Monitor {
public:
    explicit Monitor(const char* source) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 1);
            close(fds[0]);
            execlp("parec", "parec", "-d", source, "--raw", "--format=s16le", "--rate=44100", "--channels=1",
                   "--latency-msec=2", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        fd_ = fds[0];
        reader_ = std::thread([this] {
            int16_t block[64];
            for (ssize_t got; (got = read(fd_, block, sizeof block)) > 0;) {
                std::lock_guard<std::mutex> lock(mutex_);
                for (ssize_t i = 0; i < got / 2; ++i) loud_.push_back(std::abs(block[i]) > 1000);
                stamps_.push_back({loud_.size(), Clock::now()});
            }
        });
    }
    ~Monitor() {
        if (pid_ > 0) kill(pid_, SIGTERM);
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) close(fd_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    // When the monitor first turned loud (true), or quiet for a hundredth of
    // a second (false), after `after`: the arrival of the block that held
    // the first sample of the change, in ms after `after`; -1 when it never did.
    double first_change_ms(Clock::time_point after, bool to_loud) {
        constexpr std::size_t quiet_run = rate / 100;
        std::lock_guard<std::mutex> lock(mutex_);
        std::size_t from = 0;
        for (const auto& s : stamps_)
            if (s.at <= after) from = s.samples;
        std::size_t change = loud_.size();
        for (std::size_t i = from, quiet = 0; i < loud_.size(); ++i) {
            if (to_loud && loud_[i]) {
                change = i;
                break;
            }
            quiet = loud_[i] ? 0 : quiet + 1;
            if (!to_loud && quiet == quiet_run) {
                change = i + 1 - quiet_run;
                break;
            }
        }
        for (const auto& s : stamps_)
            if (s.samples > change) return std::chrono::duration<double, std::milli>(s.at - after).count();
        return -1;
    }

private:
    struct Stamp {
        std::size_t samples;
        Clock::time_point at;
    };
    pid_t pid_ = -1;
    int fd_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::vector<bool> loud_;
    std::vector<Stamp> stamps_;
};

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
double p90(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() * 9 / 10];
}

int timing(int rounds) {
    const char* source = std::getenv("MONITOR");
    if (!source) source = "kelvra_out.monitor";
    const std::string a = tone_file("/tmp/kelvra_player_a.wav", 1, 8000);
    Monitor monitor(source);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<double> onset, replace, stop, aplay_onset, paplay_onset;
    const auto heard = [&](Clock::time_point at, bool loud) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return monitor.first_change_ms(at, loud);
    };
    for (int r = 0; r < rounds; ++r) {
        auto t = Clock::now();
        Playfile(a.c_str(), 0);
        onset.push_back(heard(t, true));
        // The loop is replaced by silence's opposite: a stop, then a start.
        t = Clock::now();
        stopplay();
        stop.push_back(heard(t, false));
        Playfile(a.c_str(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A replace: the loop goes quiet only where the new sound starts late.
        const std::string quiet = "/tmp/kelvra_player_quiet.wav";
        if (r == 0) tone_file(quiet, 1, 0);
        Playfile(quiet.c_str(), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        t = Clock::now();
        Playfile(a.c_str(), 0);
        replace.push_back(heard(t, true));
        stopplay();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (auto* list : {&aplay_onset, &paplay_onset}) {
            t = Clock::now();
            const pid_t child = fork();
            if (child == 0) {
                if (list == &aplay_onset) execlp("aplay", "aplay", "-q", a.c_str(), static_cast<char*>(nullptr));
                else execlp("paplay", "paplay", a.c_str(), static_cast<char*>(nullptr));
                _exit(127);
            }
            list->push_back(heard(t, true));
            waitpid(child, nullptr, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    std::printf("%-22s %10s %10s   (ms from the call to the monitor, %d rounds)\n", "", "median", "p90", rounds);
    const struct {
        const char* name;
        std::vector<double>* v;
    } rows[] = {{"kelvra onset", &onset},  {"kelvra replace", &replace}, {"kelvra stop", &stop},
                {"aplay onset", &aplay_onset}, {"paplay onset", &paplay_onset}};
    for (const auto& row : rows) std::printf("%-22s %10.1f %10.1f\n", row.name, median(*row.v), p90(*row.v));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "cost") return cost(argv[0], argc > 2 ? std::atoi(argv[2]) : 3);
    if (mode == "timing") return timing(argc > 2 ? std::atoi(argv[2]) : 10);
    if (mode == "play" && argc > 3) return play(argv[2], std::atoi(argv[3]));
    std::fprintf(stderr, "usage: player_cost cost RUNS | timing ROUNDS | play FILE MS\n");
    return 2;
}
