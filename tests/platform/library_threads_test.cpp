#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "kelvra.h"
#include "support/alsa_home.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

// The signal mask of each thread of this process, by thread id.
std::vector<std::pair<pid_t, uint64_t>> blocked_signals() {
    std::vector<std::pair<pid_t, uint64_t>> masks;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return masks;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        std::ifstream status(std::string("/proc/self/task/") + entry->d_name + "/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("SigBlk:", 0) == 0) masks.emplace_back(std::stoi(entry->d_name), std::stoull(line.substr(7), nullptr, 16));
    }
    closedir(tasks);
    return masks;
}

bool blocks(uint64_t mask, int signal) { return (mask >> (signal - 1)) & 1u; }

// The signals a host may direct at its process, and expects its own threads to take.
const int host_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM, SIGCHLD, SIGPIPE};

std::set<pid_t> thread_ids() {
    std::set<pid_t> ids;
    for (const auto& [thread, mask] : blocked_signals()) ids.insert(thread);
    return ids;
}

// The threads that are not `ours` (those there before the library started
// any, and the test's own) must block every host signal; returns how many there were.
int check_library_threads(const std::set<pid_t>& ours) {
    int library_threads = 0;
    for (const auto& [thread, mask] : blocked_signals()) {
        if (ours.count(thread)) continue;
        ++library_threads;
        for (int signal : host_signals) EXPECT_TRUE(blocks(mask, signal)) << "thread " << thread << ", signal " << signal;
    }
    return library_threads;
}

class LibraryThreads : public ::testing::Test {
protected:
    void SetUp() override {
        write_bytes(input, std::vector<uint8_t>(100000, 1));
        // The threads that start the library's see every signal.
        sigset_t none;
        sigemptyset(&none);
        pthread_sigmask(SIG_SETMASK, &none, nullptr);
    }
    TempFolder folder;
    std::string input = folder / "captured.raw";
    AlsaHome home{folder, file_device(folder / "played.raw", input)};
    CurrentDirectory in_folder{folder.path()};
};

TEST_F(LibraryThreads, ThePlayerTakesNoSignalsOfTheHost) {
    const std::set<pid_t> ours = thread_ids();
    std::vector<int16_t> tone(4000, 1000);
    ASSERT_EQ(playmono(0, 8000, static_cast<int32_t>(tone.size()), tone.data()), -1);
    std::this_thread::sleep_for(20ms);
    EXPECT_GE(check_library_threads(ours), 1);
    stopplay();
}

TEST_F(LibraryThreads, CaptureTakesNoSignalsOfTheHost) {
    // The input is a FIFO held open and left empty: the capture thread waits
    // in it, alive, until the FIFO is closed.
    ASSERT_EQ(unlink(input.c_str()), 0);
    ASSERT_EQ(mkfifo(input.c_str(), 0600), 0);
    const int fifo = open(input.c_str(), O_RDWR);
    ASSERT_GE(fifo, 0);
    std::set<pid_t> ours = thread_ids();
    std::atomic<pid_t> recorder{0};
    std::thread capture([&] {
        recorder = gettid();
        Recordflie((folder / "take.wav").c_str(), 11025, 512);  // about two seconds
    });
    while (!recorder) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(500ms);
    ours.insert(recorder.load());
    EXPECT_GE(check_library_threads(ours), 1);
    close(fifo);
    capture.join();
}

}  // namespace
