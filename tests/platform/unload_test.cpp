/*
 * Loads the library with dlopen, has it loop a sound, capture or play nothing, then unloads it or
 * exits, and checks what is left behind. Functions are looked up with dlsym on each handle, so a
 * second load needs a second lookup. The evidence comes from outside the library: the device's
 * lock, the samples the device took, the thread count and the process's memory map. The first test
 * unloads in the test process itself; the others work in a child, so a crash or hang there becomes
 * a status the parent can compare.
 */
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <thread>

#include "fifo_device.h"
#include "process_counts.h"
#include "support/alsa_home.h"
#include "support/clocked_device.h"
#include "support/forked_child.h"
#include "support/watched_child.h"

namespace {

using namespace kelvra::test;
using PlayfileFunction = int32_t (*)(const char*, int32_t);

// Loads the library and starts `sound` looping; null when that fails.
void* load_and_loop(const std::string& sound) {
    // RTLD_NOW resolves function symbols here, so an unresolved one fails the load and not a later
    // call. RTLD_LOCAL keeps the library's symbols out of the global scope, which is why callers
    // go through dlsym on this handle.
    void* library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto play = reinterpret_cast<PlayfileFunction>(dlsym(library, "Playfile"));
    // Mode 0 loops the sound, and a result of 0 means it was refused. The handle is closed on that
    // path, so a null return leaves the caller nothing to release.
    if (!play || play(sound.c_str(), 0) == 0) {
        dlclose(library);
        return nullptr;
    }
    return library;
}

// The folder is declared first because the home and the sound's path are built from it. Members
// are initialized before SetUp runs, so the path is ready there although it is declared below.
class Unload : public ::testing::Test {
protected:
    TempFolder folder;
    AlsaHome home{folder, null_device()};
    void SetUp() override {
        // The data length 200 appears in the first size, in the last one and in the resize below,
        // and the three must change together. Each size is held in a single byte here: 36 + 200 =
        // 236 fits, and a data length above 219 would not.
        const std::vector<uint8_t> header{'R', 'I', 'F', 'F', 36 + 200, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                          16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0,
                                          2, 0, 16, 0, 'd', 'a', 't', 'a', 200, 0, 0, 0};
        std::vector<uint8_t> file = header;
        file.resize(header.size() + 200, 0x30);
        write_bytes(sound, file);
    }
    std::string sound = folder / "loop.wav";
};

TEST_F(Unload, DlcloseWhileALoopPlaysStopsIt) {
    // Repeated in one process, so each later round loads the library after an earlier unload and
    // meets whatever that one left.
    for (int round = 0; round < 3; ++round) {
        void* library = load_and_loop(sound);
        ASSERT_NE(library, nullptr) << dlerror();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(dlclose(library), 0);
    }
}

TEST_F(Unload, ProcessExitWhileALoopPlaysEndsCleanly) {
    for (bool unload_first : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            void* library = load_and_loop(sound);
            // _exit skips the exit handlers inherited from the test process, and 3 tells a loop
            // that never started from a clean end. The std::exit below does run the handlers,
            // since exiting with them is what is tested.
            if (!library) _exit(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (unload_first) dlclose(library);
            std::exit(0);
        }
        EXPECT_EQ(wait_for_child(child, std::chrono::seconds(20)), 0) << "unload first: " << unload_first;
    }
}

// dlclose while a loop plays into a device that takes its frames, into one
// that stalls, or while the worker is still in a device start that answers
// late, within the worker's bound or past it (a call no caller waits for):
// the call returns within a second, the host runs on with nothing of the
// library's left running unmapped code, the loop stops once the start
// answers, and a library loaded again plays.
struct UnloadCase {
    const char* name;
    bool device_stalled;
    // Zero selects the FIFO. The stalled flag is read only for the FIFO, so it has no effect in
    // the cases with a delay.
    long start_delay_ms;  // the clocked device, starting this late, in place of the FIFO
};

// Whether the clocked device at `lock` is let go of within `bound`.
bool let_go_within(const std::string& lock, std::chrono::milliseconds bound) {
    const auto give_up = std::chrono::steady_clock::now() + bound;
    do {
        // An flock belongs to the open file description, so a fresh open conflicts with a holder
        // even inside this process. Closing the descriptor drops the probe's own lock, which would
        // otherwise keep the device from being taken again. A lock file that does not exist counts
        // as not let go.
        const int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
        const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
        if (fd >= 0) close(fd);
        if (free) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < give_up);
    return false;
}
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type.
void PrintTo(const UnloadCase& c, std::ostream* os) { *os << c.name; }

// The folder belongs to the test process, not to the child, so it outlives a child that is killed.
class UnloadWithinASecond : public ::testing::TestWithParam<UnloadCase> {
protected:
    TempFolder folder;
};

using SavewavFunction = int32_t (*)(const char*, int32_t, int32_t, int32_t, const int16_t*, const int16_t*);

std::string saved_tone(void* library, const TempFolder& folder, const char* name, int16_t value) {
    // Saving goes through the library under test, so it must be loaded when this is called. An
    // empty path reports a missing function or a failed save.
    auto save = reinterpret_cast<SavewavFunction>(dlsym(library, "savewav16"));
    const std::vector<int16_t> samples(8000, value);  // more than the FIFO holds
    const std::string path = folder / name;
    if (!save || save(path.c_str(), 1, 8000, 8000, samples.data(), samples.data()) != 1) return "";
    return path;
}

// Whether the clocked device's played file holds `value` within `bound`.
bool played_within(const std::string& played, int16_t value, std::chrono::milliseconds bound) {
    const auto give_up = std::chrono::steady_clock::now() + bound;
    do {
        // Opened again and read from the start on each try, because the device may still be adding
        // to the file. A file not there yet just yields no samples, and the next try looks again.
        std::ifstream in(played, std::ios::binary);
        for (int16_t sample = 0; in.read(reinterpret_cast<char*>(&sample), sizeof sample);)
            if (sample == value) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < give_up);
    return false;
}

TEST_P(UnloadWithinASecond, AndTheHostRunsOnAndPlaysAgain) {
    const UnloadCase& c = GetParam();
    // The two levels differ, so samples left from the loop are not taken for the later sound.
    constexpr int16_t loop_value = 3000, later_value = 12345;
    // Each start of the clocked device answers late: the loop's, and the later sound's.
    const std::chrono::milliseconds start_delay(c.start_delay_ms);
    // The watchdog allows for both late starts: with a delay of 2600 ms it is 5 + 2 × 2.6 = 10.2
    // s, without one 5 s.
    const ChildOutcome out = run_watched(std::chrono::seconds(5) + 2 * start_delay, [&](ChildReport& report) {
        const ClockedDevice clocked{folder / "played.raw", folder / "captured.raw", folder / "device.lock", 0, true, 0,
                                    c.start_delay_ms};
        // Exactly one of these two is filled, and the code below asks which one to tell the kind
        // of device. Both live to the end of the child's work, across the unload and the second
        // load.
        std::optional<AlsaHome> clocked_home;
        std::optional<FifoDevice> fifo;
        if (c.start_delay_ms > 0) {
            clocked_home.emplace(folder, clocked_device(clocked));
        } else {
            fifo.emplace(folder);
            if (!fifo->ready()) return report.fail("no FIFO");
            if (!c.device_stalled) fifo->start_reading(loop_value);
        }
        void* library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) return report.fail("no library");
        auto play = reinterpret_cast<PlayfileFunction>(dlsym(library, "Playfile"));
        const std::string loop = saved_tone(library, folder, "loop.wav", loop_value);
        if (loop.empty() || play(loop.c_str(), 0) == 0) return report.fail("the loop did not start");
        // The FIFO gets time to play or to fill up. The clocked cases skip this pause, so that
        // dlclose comes while the start is still pending.
        if (!clocked_home) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // Taken before dlclose, so the time the unload takes counts toward the wait below: with a
        // delay of 600 ms, that wait ends 900 ms after this point.
        const auto played_from = std::chrono::steady_clock::now();
        const double unload_ms = ms_taken([&] { dlclose(library); });
        if (unload_ms > 1000) report.fail("dlclose took " + std::to_string(unload_ms) + " ms");
        std::printf("%s: dlclose took %.1f ms\n", c.name, unload_ms);
        // Flushed now, since buffered output would be lost if the child crashed during the wait
        // that follows.
        std::fflush(stdout);
        // Long enough for a thread left in unmapped code to bring the process down.
        std::this_thread::sleep_until(played_from + start_delay + std::chrono::milliseconds(300));
        // A lock that no one has taken also passes, so this check has to come after the wait for
        // the late start.
        if (clocked_home && !let_go_within(clocked.lock, std::chrono::seconds(1)))
            report.fail("the loop went on after the unload");
        // In the stalled case this is the first reading, and it lets the device take frames again.
        if (fifo) fifo->start_reading(later_value);
        library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) return report.fail("the library did not load again");
        // The old pointer belongs to the mapping that dlclose gave up, and the library may now sit
        // at another address.
        play = reinterpret_cast<PlayfileFunction>(dlsym(library, "Playfile"));
        const std::string later = saved_tone(library, folder, "later.wav", later_value);
        if (later.empty() || play(later.c_str(), 1) == 0) return report.fail("the library loaded again refused to play");
        // Half of the 8000 frames is enough for the FIFO. The clocked device starts late this time
        // too, so its delay is added to the bound: 2 + 2.6 = 4.6 s at most for the longest.
        const bool heard = fifo ? fifo->heard(4000, std::chrono::seconds(2))
                                : played_within(clocked.played, later_value, std::chrono::seconds(2) + start_delay);
        if (!heard) report.fail("the library loaded again played nothing");
    });
    EXPECT_EQ(out.status, 0) << c.name << " (-1: still running past the watchdog, killed; -2: crashed)";
    EXPECT_EQ(out.failures, "");
}

// dlclose right after a capture: its device, whose close the worker may not
// have served yet, is let go of all the same.
TEST(UnloadAfterACapture, LetsItsDeviceGo) {
    TempFolder folder;
    const ChildOutcome out = run_watched(std::chrono::seconds(5), [&](ChildReport& report) {
        const ClockedDevice device{folder / "played.raw", folder / "captured.raw", folder / "device.lock"};
        AlsaHome home{folder, clocked_device(device)};
        for (int round = 0; round < 3; ++round) {
            void* library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
            if (!library) return report.fail("no library");
            auto record = reinterpret_cast<int32_t (*)(int32_t, int32_t, int16_t*)>(dlsym(library, "recording"));
            std::vector<int16_t> buffer(800);
            // Here 0 is success, the reverse of Playfile, where 0 is a refusal.
            if (record(8000, 800, buffer.data()) != 0) return report.fail("recording failed");
            dlclose(library);
            // The device may be released shortly after dlclose returns, so the lock is tried only
            // after this pause.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            const int lock = open(device.lock.c_str(), O_RDWR | O_CLOEXEC);
            if (lock < 0 || flock(lock, LOCK_EX | LOCK_NB) != 0) report.fail("the device was still held");
            // Without this close the test's own lock would still hold the device when the next
            // round records.
            if (lock >= 0) close(lock);
        }
    });
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.failures, "");
}

// A call that plays nothing starts no thread, and the library the host
// loaded unloads as a bare load and unload does. (The engine it loads beside
// it stays, as it does once anything played.)
struct QuietCall {
    const char* name;
    void (*call)(void* library, const std::string& missing);
};
void PrintTo(const QuietCall& c, std::ostream* os) { *os << c.name; }

bool library_mapped() {
    char real[PATH_MAX];
    // If the path cannot be resolved the answer is true, so the test fails instead of passing
    // without having looked.
    if (!realpath(KELVRA_LIBRARY_PATH, real)) return true;
    // The maps file lists resolved paths at the end of its lines. The leading space makes the
    // whole path match: " /a/x.so" is not found in a line ending in "/b/a/x.so".
    const std::string file = std::string(" ") + real;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.size() >= file.size() && line.compare(line.size() - file.size(), file.size(), file) == 0) return true;
    return false;
}

class UnloadAfter : public ::testing::TestWithParam<QuietCall> {
protected:
    TempFolder folder;
    AlsaHome home{folder, null_device()};
};

TEST_P(UnloadAfter, NoThreadStartsAndTheLibraryUnmaps) {
    const ChildOutcome out = run_watched(std::chrono::seconds(5), [&](ChildReport& report) {
        void* library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!library) return report.fail("no library");
        GetParam().call(library, folder / "missing.wav");
        // The one thread is the child's own, so a single started worker makes it 2. Counted before
        // dlclose, which might end such a thread and hide it.
        if (thread_count() != 1) report.fail(std::to_string(thread_count()) + " threads");
        // This gives up the only handle the test holds, so a library still mapped afterwards is
        // being kept by something else.
        dlclose(library);
        if (library_mapped()) report.fail("still mapped after dlclose");
    });
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(out.failures, "");
}

// NoCall is the baseline: if it fails too, loading alone keeps the library mapped, and the other
// cases say nothing about their calls.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnloadAfter,
    ::testing::Values(QuietCall{"NoCall", [](void*, const std::string&) {}},
                      QuietCall{"Stopplay",
                                [](void* library, const std::string&) {
                                    reinterpret_cast<int32_t (*)()>(dlsym(library, "stopplay"))();
                                }},
                      QuietCall{"PlayfileOfAMissingFile",
                                [](void* library, const std::string& missing) {
                                    reinterpret_cast<PlayfileFunction>(dlsym(library, "Playfile"))(missing.c_str(), 1);
                                }}),
    [](const auto& info) { return std::string(info.param.name); });

// The delays of 600 and 2600 ms lie on either side of the worker's bound, so the unload meets both
// a start still being waited for and one given up on.
INSTANTIATE_TEST_SUITE_P(Cases, UnloadWithinASecond,
                         ::testing::Values(UnloadCase{"WhileALoopPlays", false, 0},
                                           UnloadCase{"WhileItsDeviceStalls", true, 0},
                                           UnloadCase{"WhileItsDeviceStartsLate", false, 600},
                                           UnloadCase{"WhileAStartNoCallerWaitsForIsStuck", false, 2600}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
