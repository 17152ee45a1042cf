// Unload and exit with a loop playing through a real sound server's ALSA
// plugin, the server healthy or frozen: both end within a second, every time.
// A plugin may load and unload modules of its own while its device closes, so
// nothing the library runs at unload or exit may wait for a thread inside one.
// An unload stops the loop, within half a second of the dlclose or of the
// server's thaw, the host goes on, and the library loaded again plays. Each
// round runs in a child under a watchdog. From the real-sound stages (see
// server_fault_test.cpp); skips itself without a server.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/alsa_home.h"
#include "support/server_streams.h"
#include "support/sound_server.h"
#include "support/watched_child.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

using PlayfileFunction = int32_t (*)(const char*, int32_t);
using SavewavFunction = int32_t (*)(const char*, int32_t, int32_t, int32_t, const int16_t*, const int16_t*);

// Rounds of each case: every one a fresh process, about half a second each;
// in the first few, what reaches the sink is heard too, two seconds more.
constexpr int rounds = 10, heard_rounds = 3;
constexpr int16_t loop_value = 3000, later_value = 12000;

// Whether any of `samples` is louder than `level`. A server's mix scales a
// steady level (by up to the square root of two, from one channel to two),
// so a sound is told by a threshold: above a third of the loop's level, the
// loop sounds; above the loop's level scaled up, the later sound does.
bool any_above(const std::vector<int16_t>& samples, int level) {
    for (int16_t s : samples)
        if (std::abs(int{s}) > level) return true;
    return false;
}
constexpr int loop_heard = loop_value / 3, later_heard = loop_value * 2;

struct EndCase {
    const char* name;
    bool frozen;
    bool by_exit;  // exit, or dlclose
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class EndWithALoopThroughTheServer : public ::testing::TestWithParam<EndCase> {
protected:
    void SetUp() override {
        const char* address = std::getenv("KELVRA_TEST_PULSE_SERVER");
        if (!address || !server.configured()) {
            if (std::getenv("KELVRA_TEST_REQUIRE_REAL_SOUND")) FAIL() << "no sound server configured";
            GTEST_SKIP() << "no sound server configured";
        }
        setenv("PULSE_SERVER", address, 1);
        home.emplace(folder, "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
    }
    void TearDown() override {
        if (server.configured()) server.thaw();
    }
    SoundServer server;
    TempFolder folder;
    std::optional<AlsaHome> home;
};

TEST_P(EndWithALoopThroughTheServer, WithinASecondEveryTime) {
    const EndCase& c = GetParam();
    const std::string loop = folder / "loop.wav";
    int hung = 0, slow = 0;
    double worst = 0;
    for (int round = 0; round < rounds && hung + slow == 0; ++round) {
        const bool heard = !c.by_exit && round < heard_rounds;
        const ChildOutcome out = run_watched(heard ? 9s : 5s, [&](ChildReport& report) {
            std::optional<MonitorRecording> monitor;
            if (heard) {
                monitor.emplace(std::getenv("KELVRA_TEST_OUTPUT_MONITOR"));
                if (!monitor->wait_until_flowing()) return report.fail("the monitor does not deliver");
            }
            void* library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!library) return report.fail("no library");
            auto save = reinterpret_cast<SavewavFunction>(dlsym(library, "savewav16"));
            auto play = reinterpret_cast<PlayfileFunction>(dlsym(library, "Playfile"));
            const std::vector<int16_t> tone(4410, loop_value);
            if (save(loop.c_str(), 1, 44100, 4410, tone.data(), tone.data()) != 1 || play(loop.c_str(), 0) == 0)
                return report.fail("the loop did not start");
            std::this_thread::sleep_for(300ms);
            if (c.frozen) server.freeze();
            report.mark();
            if (c.by_exit) std::exit(0);
            const double unload_ms = ms_taken([&] { dlclose(library); });
            if (!heard) return;
            if (unload_ms > 1000) report.fail("dlclose took " + std::to_string(unload_ms) + " ms");
            if (c.frozen) {
                std::this_thread::sleep_for(200ms);
                server.thaw();
            }
            // Half a second for the loop to stop, then half a second of what follows.
            std::this_thread::sleep_for(500ms);
            const std::size_t stopped = monitor->size();
            std::this_thread::sleep_for(500ms);
            if (any_above(monitor->since(stopped), loop_heard)) report.fail("the loop went on after the unload");
            library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!library) return report.fail("the library did not load again");
            save = reinterpret_cast<SavewavFunction>(dlsym(library, "savewav16"));
            play = reinterpret_cast<PlayfileFunction>(dlsym(library, "Playfile"));
            const std::vector<int16_t> later(8820, later_value);
            const std::size_t before = monitor->size();
            if (save(loop.c_str(), 1, 44100, 8820, later.data(), later.data()) != 1 || play(loop.c_str(), 0) == 0)
                return report.fail("the library loaded again refused to play");
            bool played = false;
            for (int i = 0; i < 40 && !played; ++i) {
                std::this_thread::sleep_for(50ms);
                played = any_above(monitor->since(before), later_heard);
            }
            if (!played) report.fail("the library loaded again played nothing in two seconds");
            dlclose(library);
        });
        server.thaw();
        hung += out.status == child_hung;
        EXPECT_EQ(out.failures, "") << "round " << round;
        if (out.status != child_hung && out.ms_after_mark >= 0 && !heard) {
            worst = std::max(worst, out.ms_after_mark);
            slow += out.ms_after_mark > 1000;
        }
        EXPECT_NE(out.status, child_crashed) << "round " << round;
    }
    std::printf("%s: %d rounds hung, %d took over a second, the worst took %.1f ms\n", c.name, hung, slow, worst);
    EXPECT_EQ(hung, 0) << "of " << rounds << " rounds (still running 5 s after the start, killed)";
    EXPECT_EQ(slow, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, EndWithALoopThroughTheServer,
                         ::testing::Values(EndCase{"DlcloseHealthy", false, false},
                                           EndCase{"DlcloseFrozen", true, false},
                                           EndCase{"ExitHealthy", false, true},
                                           EndCase{"ExitFrozen", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
