// A host whose sound device stalls: it still ends when it exits, and however
// many requests it makes, the library holds a few threads and descriptors and
// plays again once the device takes frames again. Each case runs in a child
// under a watchdog, so a hang fails in seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "fifo_device.h"
#include "kelvra.h"
#include "process_counts.h"
#include "support/watched_child.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

constexpr int16_t stuck_value = 3000, recovered_value = 12345;
// 16 kB: more than the FIFO holds, so the device stalls within the sound.
constexpr int32_t sound_frames = 8000;

std::string saved_sound(const TempFolder& folder, const char* name, int16_t value) {
    const std::vector<int16_t> samples(sound_frames, value);
    const std::string path = folder / name;
    savewav16(path.c_str(), 1, 8000, sound_frames, samples.data(), samples.data());
    return path;
}

// Returning from main is exit() with main's result: both run the same clean-up.
struct ExitCase {
    const char* name;
    bool device_stalled;
    bool stopped_first;  // stopplay before exit, which returns after its release wait
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

class ExitWithASound : public ::testing::TestWithParam<ExitCase> {
protected:
    TempFolder folder;
};

TEST_P(ExitWithASound, TheProcessEndsWithinASecond) {
    const ExitCase& c = GetParam();
    const ChildOutcome out = run_watched(5s, [&](ChildReport& report) {
        FifoDevice device(folder);
        if (!device.ready()) return report.fail("no FIFO");
        if (!c.device_stalled) device.start_reading(stuck_value);
        if (Playfile(saved_sound(folder, "loop.wav", stuck_value).c_str(), 0) == 0) report.fail("Playfile refused");
        std::this_thread::sleep_for(100ms);  // a stalled device has filled the FIFO by now
        if (!c.device_stalled && !device.heard(100, 2s)) report.fail("the healthy loop did not play");
        if (c.stopped_first && stopplay() == 0) report.fail("stopplay failed");
        report.mark();
        std::exit(0);
    });
    EXPECT_EQ(out.status, 0) << c.name << " (-1: still running after 5 s, killed)";
    EXPECT_EQ(out.failures, "");
    EXPECT_GE(out.ms_after_mark, 0);
    EXPECT_LT(out.ms_after_mark, 1000) << "exit took " << out.ms_after_mark << " ms";
}

INSTANTIATE_TEST_SUITE_P(Cases, ExitWithASound,
                         ::testing::Values(ExitCase{"StalledAndStopped", true, true},
                                           ExitCase{"StalledAndPlaying", true, false},
                                           ExitCase{"HealthyLoopPlaying", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Every request against the stalled device stops the stuck sound and starts
// another; none of them may leave a thread or a device behind, and a worker
// stuck for good costs one thread beside the current one.
TEST(RequestsOnAStalledDevice, HoldAFewThreadsAndThePlayerRecovers) {
    TempFolder folder;
    const ChildOutcome out = run_watched(60s, [&](ChildReport& report) {
        FifoDevice device(folder);
        if (!device.ready()) return report.fail("no FIFO");
        const CurrentDirectory in_folder(folder.path());  // the buffer calls' temporary files
        const int idle_threads = thread_count(), idle_descriptors = descriptor_count();
        const std::vector<int16_t> stuck(sound_frames, stuck_value);
        // All 100 run whatever the counts, so a failure tells how far they grow.
        int most_threads = 0, most_descriptors = 0;
        const auto request = [&] {
            playmono(1, 8000, sound_frames, stuck.data());
            most_threads = std::max(most_threads, thread_count() - idle_threads);
            most_descriptors = std::max(most_descriptors, descriptor_count() - idle_descriptors);
        };
        for (int call = 1; call <= 100; ++call) request();
        // Requests past the abandonment bound: the stuck worker is given up
        // on once, and the next, stuck as well, is kept while the first lives.
        for (int late = 0; late < 2; ++late) {
            std::this_thread::sleep_for(2100ms);
            request();
        }
        if (most_threads > 2 || most_descriptors > 16) {
            report.fail("102 requests held up to " + std::to_string(most_threads) + " more threads and " +
                        std::to_string(most_descriptors) + " more descriptors than the idle host");
        }
        device.start_reading(recovered_value);
        const std::vector<int16_t> recovered(sound_frames, recovered_value);
        bool heard = false;
        // The first request may still find the device catching up with what it held.
        for (int attempt = 0; attempt < 3 && !heard; ++attempt) {
            playmono(1, 8000, sound_frames, recovered.data());
            heard = device.heard(sound_frames / 2, 2s);
        }
        if (!heard) report.fail("the device took frames again, and the next requests did not play");
        stopplay();
    });
    EXPECT_EQ(out.status, 0) << "-1: still running after 60 s, killed";
    EXPECT_EQ(out.failures, "");
}

}  // namespace
