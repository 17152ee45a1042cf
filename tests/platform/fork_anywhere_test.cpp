// Children forked while another thread of the host is anywhere inside the
// library: opening, closing, playing, capturing, saving. Each child plays and
// captures for itself and exits; none may hang or fail. The children run in
// batches, each under a watchdog.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kelvra.h"
#include "support/alsa_home.h"
#include "support/forked_child.h"
#include "support/watched_child.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

// What the other thread does in a loop while the forks land. A save into a
// FIFO that no one reads is refused at once, never waited on.
enum class Busy { playing_and_recording, recording_files, saving_into_a_fifo };

struct ForkCase {
    const char* name;
    Busy busy;
    int forks;
    int batch;  // children alive at once
    std::chrono::milliseconds spacing;  // between forks of a batch, so they land in every step
    std::chrono::milliseconds fork_bound;  // the longest a fork may take; 0 for no bound
};
void PrintTo(const ForkCase& c, std::ostream* os) { *os << c.name; }

enum ChildFailure { playfile_refused = 3, recording_failed = 4, recordflie_failed = 5, take_empty = 6 };

// The child's own sound and capture, in a folder of its own (Recordflie works
// through a file in the current directory).
int child_works(const std::string& sound, const std::string& folder, Busy busy) {
    if (Playfile(sound.c_str(), 1) == 0) return playfile_refused;
    std::vector<int16_t> captured(100);
    if (recording(44100, 100, captured.data()) != 0) return recording_failed;
    if (busy == Busy::recording_files) {
        std::filesystem::create_directory(folder);
        if (chdir(folder.c_str()) != 0) return recordflie_failed;
        if (Recordflie("take.wav", 44100, 512) != 1) return recordflie_failed;
        int32_t channels = 0, rate = 0, frames = 0;
        std::vector<int16_t> take(4 * 44100);
        if (openwav("take.wav", &channels, &rate, &frames, static_cast<int32_t>(take.size()), take.data(),
                    take.data()) != 1 || frames <= 0)
            return take_empty;
    }
    return 0;
}

class ForkAnywhere : public ::testing::TestWithParam<ForkCase> {
protected:
    TempFolder folder;
    // The null device takes and gives samples as fast as they come: the other
    // thread is always in the library, and forks land in every part of it.
    AlsaHome home{folder, null_device()};
    CurrentDirectory in_folder{folder.path()};
};

TEST_P(ForkAnywhere, NoChildHangsAndEachPlaysAndCaptures) {
    const ForkCase& c = GetParam();
    const std::string sound = folder / "tone.wav";
    const std::vector<int16_t> tone(64, 3000);
    ASSERT_EQ(savewav16(sound.c_str(), 1, 8000, 64, tone.data(), tone.data()), 1);

    const std::string fifo = folder / "fifo.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::atomic<int> busy_failures{0};
    std::atomic<int64_t> call_started_ms{-1};  // of a Recordflie into the FIFO still running
    const auto now_ms = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    std::atomic<bool> busy_ended{false};
    std::thread busy([&] {
        std::vector<int16_t> captured(100);
        while (!done) {
            if (c.busy == Busy::playing_and_recording) {
                busy_failures += Playfile(sound.c_str(), 1) == 0;
                busy_failures += recording(44100, 100, captured.data()) != 0;
            } else if (c.busy == Busy::recording_files) {
                busy_failures += Recordflie("busy.wav", 44100, 512) != 1;
            } else {
                call_started_ms = now_ms();
                busy_failures += Recordflie(fifo.c_str(), 44100, 512) != 0;
                call_started_ms = -1;
            }
        }
        busy_ended = true;
    });
    // A save that waits for a reader of the FIFO gets one once its call has
    // run 6 s (2 s are its recording), which reads all it writes, so that the
    // case ends and says so.
    std::thread late_reader([&] {
        while (!busy_ended) {
            const int64_t started = call_started_ms;
            if (started >= 0 && now_ms() - started > 6000) {
                const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                char drained[4096];
                while (call_started_ms == started)
                    if (read(reader, drained, sizeof drained) <= 0) std::this_thread::sleep_for(1ms);
                close(reader);
            }
            std::this_thread::sleep_for(10ms);
        }
    });

    int hung = 0, failed = 0, forked = 0;
    std::string first_failure;
    auto slowest_fork = 0ms;
    while (forked < c.forks && hung + failed < 3) {
        std::vector<pid_t> children;
        for (int i = 0; i < c.batch && forked < c.forks; ++i, ++forked) {
            const auto before = std::chrono::steady_clock::now();
            const pid_t child = fork();
            if (child == 0) std::exit(child_works(sound, folder / ("child" + std::to_string(forked)), c.busy));
            slowest_fork = std::max(slowest_fork, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                      std::chrono::steady_clock::now() - before));
            if (child > 0) children.push_back(child);
            std::this_thread::sleep_for(c.spacing);
        }
        // Each child needs well under a second; a Recordflie, two and a bit.
        // A loaded machine may take a few times that; a hung child, forever.
        const auto give_up = std::chrono::steady_clock::now() + 8s;
        for (pid_t child : children) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
            const int status = wait_for_child(child, std::max(left, 1ms));
            hung += status == child_hung;
            failed += status != child_hung && status != 0;
            if (status != 0 && first_failure.empty()) first_failure = std::to_string(status);
        }
    }
    done = true;
    busy.join();
    late_reader.join();
    std::printf("%s: %d forks, the slowest %lld ms, %d children hung, %d failed\n", c.name, forked,
                static_cast<long long>(slowest_fork.count()), hung, failed);
    if (c.fork_bound > 0ms) {
        EXPECT_LT(slowest_fork.count(), c.fork_bound.count()) << "ms";
    }
    EXPECT_EQ(hung, 0) << "of " << forked << " forks";
    EXPECT_EQ(failed, 0) << "of " << forked << " forks; the first: " << first_failure
                         << " (-2 crashed, 3 Playfile, 4 recording, 5 Recordflie, 6 empty take)";
    EXPECT_EQ(busy_failures, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForkAnywhere,
    ::testing::Values(ForkCase{"WhilePlayingAndRecording", Busy::playing_and_recording, 1000, 25, 0ms, 0ms},
                      ForkCase{"WhileRecordingAFile", Busy::recording_files, 60, 30, 70ms, 0ms},
                      // Over two takes, so that forks land while a save is refused.
                      ForkCase{"WhileSavingIntoAFifo", Busy::saving_into_a_fifo, 30, 30, 100ms, 1000ms}),
    [](const auto& info) { return std::string(info.param.name); });

// The moment the library first starts its player and capture in a process
// comes once per process: each round is a fresh process whose other thread
// makes its first calls while the forks land.
TEST(ForkAsTheLibraryStarts, NoChildHangsAndEachPlaysAndCaptures) {
    TempFolder folder;
    const AlsaHome home(folder, null_device());
    const CurrentDirectory in_folder(folder.path());
    const std::string sound = folder / "tone.wav";
    const std::vector<int16_t> tone(64, 3000);
    ASSERT_EQ(savewav16(sound.c_str(), 1, 8000, 64, tone.data(), tone.data()), 1);
    int hung = 0, failed = 0;
    for (int round = 0; round < 20 && hung + failed == 0; ++round) {
        const ChildOutcome out = run_watched(10s, [&](ChildReport& report) {
            std::thread first_calls([&] {
                std::vector<int16_t> captured(100);
                Playfile(sound.c_str(), 1);
                recording(44100, 100, captured.data());
            });
            std::vector<pid_t> children;
            for (int i = 0; i < 20; ++i) {
                const pid_t child = fork();
                if (child == 0) std::_Exit(child_works(sound, "", Busy::playing_and_recording));
                if (child > 0) children.push_back(child);
            }
            first_calls.join();
            // Each child needs well under a second.
            const auto give_up = std::chrono::steady_clock::now() + 3s;
            for (pid_t child : children) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now());
                const int status = wait_for_child(child, std::max(left, 1ms));
                if (status != 0) report.fail(status == child_hung ? "hung" : "status " + std::to_string(status));
            }
        });
        hung += out.status == child_hung || out.failures.find("hung") != std::string::npos;
        failed += out.status != 0 && out.status != child_hung;
        EXPECT_EQ(out.failures, "") << "round " << round << " (hung: a child still running 3 s after the forks, killed)";
    }
    EXPECT_EQ(hung, 0);
    EXPECT_EQ(failed, 0);
}

}  // namespace
