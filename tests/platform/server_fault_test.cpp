// A real sound server that freezes, dies or is restarted under a host, and a
// second host writing buffers beside it. No call may block its caller for
// the length of a freeze, no capture may report samples it never got, and
// once the server is back the same process plays and captures again. Each
// case runs in a child under a watchdog, so a hang fails in seconds; the
// server is thawed or started again after every case.
// From the real-sound stages, which give the server (see real_sound_test.cpp)
// and how to freeze, kill and restart it (support/sound_server.h).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kelvra.h"
#include "support/alsa_home.h"
#include "support/server_streams.h"
#include "support/sound_server.h"
#include "support/tone_analysis.h"
#include "support/watched_child.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

constexpr double loud = 1000;
constexpr double source_hz = 1000, again_hz = 880;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Whether the tone of `hz` sounds in some window of `s`.
bool tone_in(const std::vector<int16_t>& s, double hz) {
    for (const Window& w : windows(s, server_window, server_rate, loud))
        if (w.loud && std::abs(w.hz - hz) < hz * 0.05) return true;
    return false;
}

// The longest run of samples near zero. A tone of 1000 Hz at the source's
// level has one such sample at a zero crossing, never a run: a run is
// samples no one captured.
std::size_t longest_quiet_run(const std::vector<int16_t>& s, std::size_t from = 0) {
    std::size_t longest = 0, run = 0;
    for (std::size_t i = from; i < s.size(); ++i) {
        run = std::abs(s[i]) < 300 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}
constexpr std::size_t invented = 8;  // a quiet run this long in a take of the tone

class ServerFault : public ::testing::Test {
protected:
    void SetUp() override {
        if (env("KELVRA_TEST_PULSE_SERVER").empty() || !server.configured()) {
            if (!env("KELVRA_TEST_REQUIRE_REAL_SOUND").empty()) FAIL() << "no sound server configured";
            GTEST_SKIP() << "no sound server configured";
        }
        setenv("PULSE_SERVER", env("KELVRA_TEST_PULSE_SERVER").c_str(), 1);
        home.emplace(folder, "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
        in_folder.emplace(folder.path());
        std::vector<int16_t> tone(server_rate);
        sinewave(server_rate, server_rate, tone.data(), 440, 10000, 0);
        ASSERT_EQ(savewav16(loop.c_str(), 1, server_rate, server_rate / 4, tone.data(), tone.data()), 1);
        sinewave(server_rate, server_rate, tone.data(), again_hz, 10000, 0);
        ASSERT_EQ(savewav16(again.c_str(), 1, server_rate, server_rate / 2, tone.data(), tone.data()), 1);
    }
    void TearDown() override {
        if (!server.configured()) return;
        server.thaw();
        if (!server.running()) {
            EXPECT_TRUE(server.restart()) << "the server did not start again";
        }
    }

    // In the child, once the server is back: a sound is heard on the output
    // and a capture holds the tone played into the input.
    void plays_and_captures_again(ChildReport& report, bool with_a_file) const {
        MonitorRecording heard(env("KELVRA_TEST_OUTPUT_MONITOR"));
        ToneIntoSource source(env("KELVRA_TEST_INPUT_SINK"), source_hz);
        if (!heard.wait_until_flowing()) return report.fail("the server's monitor gave nothing after the fault");
        if (Playfile(again.c_str(), 1) == 0) report.fail("Playfile refused after the fault");
        std::this_thread::sleep_for(1000ms);  // the half-second sound, and the server's latency
        if (!tone_in(heard.since(0), again_hz)) report.fail("nothing played after the fault");
        std::vector<int16_t> captured(1536);
        if (recording(server_rate, 1536, captured.data()) != 0) {
            report.fail("recording failed after the fault");
        } else if (rms(captured.data(), captured.size()) < loud) {
            report.fail("recording after the fault held no tone");
        }
        if (!with_a_file) return;
        const std::string take = folder / "take-again.wav";
        if (Recordflie(take.c_str(), server_rate, 512) != 1) report.fail("Recordflie failed after the fault");
    }

    SoundServer server;
    TempFolder folder;
    std::optional<AlsaHome> home;
    std::optional<CurrentDirectory> in_folder;
    const std::string loop = folder / "loop.wav", again = folder / "again.wav";
};

// A call made while the server is frozen, with how long it may take.
struct FrozenCase {
    const char* name;
    bool loop_playing_first;  // a loop was playing when the server froze
    double bound_ms;
    // The call, given the test's folder; what it did wrong, empty when it behaved.
    std::string (*call)(const std::string& folder);
};
void PrintTo(const FrozenCase& c, std::ostream* os) { *os << c.name; }

class WhileTheServerIsFrozen : public ServerFault, public ::testing::WithParamInterface<FrozenCase> {};

// Either status will do for a sound: the time is what counts.
std::string frozen_playfile(const std::string& folder) {
    Playfile((folder + "/again.wav").c_str(), 1);
    return "";
}
std::string frozen_playmono(const std::string&) {
    const std::vector<int16_t> tone(server_rate / 4, 5000);
    playmono(1, server_rate, static_cast<int32_t>(tone.size()), tone.data());
    return "";
}
std::string frozen_stopplay(const std::string&) { return stopplay() != 0 ? "" : "stopplay failed"; }
// Nothing can arrive from a frozen server: success would be samples no one captured.
std::string frozen_recording(const std::string&) {
    std::vector<int16_t> captured(1536, 1);
    return recording(server_rate, 1536, captured.data()) != 0 ? "" : "recording returned 0 from a frozen server";
}
std::string frozen_recordflie(const std::string& folder) {
    const int32_t saved = Recordflie((folder + "/take.wav").c_str(), server_rate, 512);
    return saved == 0 ? "" : "Recordflie returned " + std::to_string(saved) + " with a frozen server";
}

TEST_P(WhileTheServerIsFrozen, NoCallBlocksAndTheSameProcessPlaysAgainOnceItThaws) {
    const FrozenCase& c = GetParam();
    const ChildOutcome out = run_watched(12s, [&](ChildReport& report) {
        if (c.loop_playing_first) {
            if (Playfile(loop.c_str(), 0) == 0) return report.fail("the loop did not start");
            std::this_thread::sleep_for(500ms);
        }
        server.freeze();
        std::string wrong;
        const double took = ms_taken([&] { wrong = c.call(folder.path()); });
        std::printf("with the server frozen, %s returned after %.1f ms\n", c.name, took);
        if (!wrong.empty()) report.fail(wrong);
        if (took > c.bound_ms) report.fail(std::string(c.name) + " took " + std::to_string(took) + " ms");
        server.thaw();
        stopplay();
        plays_and_captures_again(report, false);
    });
    EXPECT_EQ(out.status, 0) << c.name << " (-1: still running after 12 s, killed)";
    EXPECT_EQ(out.failures, "");
}

// About two seconds for a device open the server does not answer (a frozen
// server held every one of these for as long as it stayed frozen); stopplay
// within its release wait of 50 ms; Recordflie its own wait besides.
INSTANTIATE_TEST_SUITE_P(
    Cases, WhileTheServerIsFrozen,
    ::testing::Values(FrozenCase{"Playfile", false, 3000, frozen_playfile},
                      FrozenCase{"PlayfileReplacingALoop", true, 3000, frozen_playfile},
                      FrozenCase{"playmono", false, 3000, frozen_playmono},
                      FrozenCase{"stopplay", true, 150, frozen_stopplay},
                      FrozenCase{"recording", false, 3000, frozen_recording},
                      FrozenCase{"Recordflie", false, 2011 + 3000, frozen_recordflie}),
    [](const auto& info) { return std::string(info.param.name); });

// The server killed while a capture runs, before its first frames and while
// they arrive; then started again.
struct KilledCase {
    const char* name;
    std::chrono::milliseconds kill_after;
    bool file;  // Recordflie, or recording
};
void PrintTo(const KilledCase& c, std::ostream* os) { *os << c.name; }

class WhenTheServerDiesMidCapture : public ServerFault, public ::testing::WithParamInterface<KilledCase> {};

TEST_P(WhenTheServerDiesMidCapture, TheCaptureReturnsWhatItGotAndTheSameProcessCapturesAgain) {
    const KilledCase& c = GetParam();
    const ChildOutcome out = run_watched(20s, [&](ChildReport& report) {
        {
            ToneIntoSource source(env("KELVRA_TEST_INPUT_SINK"), source_hz);
            std::this_thread::sleep_for(700ms);
            std::thread killer([&] {
                std::this_thread::sleep_for(c.kill_after);
                server.kill_now();
            });
            const std::string take = folder / "take.wav";
            std::vector<int16_t> captured(1536, 1);
            int32_t status = 0;
            const double took = ms_taken([&] {
                status = c.file ? Recordflie(take.c_str(), server_rate, 512) : recording(server_rate, 1536, captured.data());
            });
            killer.join();
            std::printf("with the server killed %lld ms in, %s returned %d after %.1f ms\n",
                        static_cast<long long>(c.kill_after.count()), c.file ? "Recordflie" : "recording", status, took);
            // Both calls may wait for their samples up to 3 s after their own time.
            if (took > 2011 + 4000) report.fail("the capture took " + std::to_string(took) + " ms");
            if (!c.file && status == 0 && longest_quiet_run(captured) >= invented)
                report.fail("recording returned 0 with " + std::to_string(longest_quiet_run(captured)) +
                            " quiet samples in a row the server never sent");
            if (c.file && status == 1) {
                int32_t channels = 0, rate = 0, frames = 0;
                std::vector<int16_t> saved(10 * server_rate);
                openwav(take.c_str(), &channels, &rate, &frames, static_cast<int32_t>(saved.size()), saved.data(),
                        saved.data());
                saved.resize(static_cast<std::size_t>(std::max(frames, 0)));
                if (frames <= 0) report.fail("Recordflie returned 1 with an empty take");
                // A resampling server may ring ahead of the tone for a millisecond.
                else if (longest_quiet_run(saved, 44) >= invented)
                    report.fail("Recordflie saved " + std::to_string(longest_quiet_run(saved, 44)) +
                                " quiet samples in a row the server never sent");
            }
        }
        if (!server.restart()) return report.fail("the server did not start again");
        plays_and_captures_again(report, c.file);
    });
    EXPECT_EQ(out.status, 0) << c.name << " (-1: still running after 20 s, killed)";
    EXPECT_EQ(out.failures, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, WhenTheServerDiesMidCapture,
                         ::testing::Values(KilledCase{"Recording10msIn", 10ms, false},
                                           KilledCase{"Recording60msIn", 60ms, false},
                                           KilledCase{"Recordflie1500msIn", 1500ms, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Killed while a loop plays, then started again: the same process plays and
// captures again, Recordflie too.
TEST_F(ServerFault, KilledAndRestartedTheSameProcessPlaysAndCapturesAgain) {
    const ChildOutcome out = run_watched(20s, [&](ChildReport& report) {
        if (Playfile(loop.c_str(), 0) == 0) return report.fail("the loop did not start");
        std::this_thread::sleep_for(500ms);
        server.kill_now();
        std::this_thread::sleep_for(200ms);
        const double stop_ms = ms_taken([] { stopplay(); });
        if (stop_ms > 150) report.fail("stopplay took " + std::to_string(stop_ms) + " ms with the server gone");
        if (!server.restart()) return report.fail("the server did not start again");
        plays_and_captures_again(report, true);
    });
    EXPECT_EQ(out.status, 0) << "-1: still running after 20 s, killed";
    EXPECT_EQ(out.failures, "");
}

// Another process of the same user writes its buffer while this one loops a
// buffer of its own: the loop keeps the samples it started with. The other
// process plays silence, so a loop that took over its samples falls quiet.
// This one's loop is its second buffer: both temporary files have been used.
TEST_F(ServerFault, AnotherProcesssBufferLeavesThisOnesLoopAlone) {
    for (int round = 0; round < 3 && !HasFailure(); ++round) {
        const ChildOutcome out = run_watched(20s, [&](ChildReport& report) {
            int go[2];
            if (pipe(go) != 0) return report.fail("no pipe");
            // Forked before this process plays: the other one starts fresh.
            const pid_t other = fork();
            if (other == 0) {
                close(go[1]);
                char byte;
                if (read(go[0], &byte, 1) != 1) _exit(3);
                // Buffer after buffer from two threads, each replacing the one
                // before, for half a second.
                const std::vector<int16_t> silence(server_rate / 20, 0);
                auto buffers = [&] {
                    for (int call = 0; call < 10; ++call) {
                        playmono(1, server_rate, static_cast<int32_t>(silence.size()), silence.data());
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                };
                std::thread second(buffers);
                buffers();
                second.join();
                _exit(0);
            }
            close(go[0]);
            MonitorRecording heard(env("KELVRA_TEST_OUTPUT_MONITOR"));
            if (!heard.wait_until_flowing()) return report.fail("the server's monitor gave nothing");
            std::vector<int16_t> tone(server_rate / 4);
            sinewave(server_rate, static_cast<int32_t>(tone.size()), tone.data(), 440, 10000, 0);
            // playmono's status tells which file it used, not whether it plays: the monitor tells.
            playmono(1, server_rate, static_cast<int32_t>(tone.size()), tone.data());
            playmono(0, server_rate, static_cast<int32_t>(tone.size()), tone.data());
            const std::size_t started = heard.size();
            std::this_thread::sleep_for(700ms);
            if (!tone_in(heard.since(started), 440)) return report.fail("the loop did not sound");
            if (write(go[1], "g", 1) != 1) return report.fail("no word to the other process");
            close(go[1]);
            int status = 0;
            waitpid(other, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) report.fail("the other process did not write its buffer");
            // The other's buffers have gone by; the loop has come round many times since.
            std::this_thread::sleep_for(800ms);
            const std::size_t mark = heard.size();
            std::this_thread::sleep_for(1000ms);
            const auto w = windows(heard.since(mark), server_window, server_rate, loud);
            const auto loop_windows = std::count_if(w.begin(), w.end(), [](const Window& x) {
                return x.loud && std::abs(x.hz - 440) < 440 * 0.05;
            });
            std::printf("round %d: the loop sounded in %ld of %zu windows after the other buffer\n", round,
                        static_cast<long>(loop_windows), w.size());
            if (loop_windows < static_cast<long>(w.size()) - 1)
                report.fail("the loop sounded in " + std::to_string(loop_windows) + " of " + std::to_string(w.size()) +
                            " windows after another process wrote its buffer");
            stopplay();
        });
        EXPECT_EQ(out.status, 0) << "round " << round << " (-1: still running after 20 s, killed)";
        EXPECT_EQ(out.failures, "") << "round " << round;
    }
}

}  // namespace
