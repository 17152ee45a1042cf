// Unload and exit with a loop playing through a real sound server's ALSA
// plugin, the server healthy or frozen: both end within a second, every time.
// A plugin may load and unload modules of its own while its device closes, so
// nothing the library runs at unload or exit may wait for a thread inside one.
// Each round runs in a child under a watchdog. From the real-sound stages
// (see server_fault_test.cpp); skips itself without a server.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/alsa_home.h"
#include "support/sound_server.h"
#include "support/watched_child.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

using PlayfileFunction = int32_t (*)(const char*, int32_t);
using SavewavFunction = int32_t (*)(const char*, int32_t, int32_t, int32_t, const int16_t*, const int16_t*);

// Rounds of each case: every one a fresh process, about half a second each.
constexpr int rounds = 10;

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
        const ChildOutcome out = run_watched(5s, [&](ChildReport& report) {
            void* library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!library) return report.fail("no library");
            auto save = reinterpret_cast<SavewavFunction>(dlsym(library, "savewav16"));
            auto play = reinterpret_cast<PlayfileFunction>(dlsym(library, "Playfile"));
            const std::vector<int16_t> tone(4410, 3000);
            if (save(loop.c_str(), 1, 44100, 4410, tone.data(), tone.data()) != 1 || play(loop.c_str(), 0) == 0)
                return report.fail("the loop did not start");
            std::this_thread::sleep_for(300ms);
            if (c.frozen) server.freeze();
            report.mark();
            if (c.by_exit) std::exit(0);
            dlclose(library);
        });
        server.thaw();
        hung += out.status == child_hung;
        EXPECT_EQ(out.failures, "") << "round " << round;
        if (out.status != child_hung && out.ms_after_mark >= 0) {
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
