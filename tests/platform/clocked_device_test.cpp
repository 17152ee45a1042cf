// Playback and capture through a device that keeps real time and lets one
// opener in at a time, as a sound card does: the file and null devices take
// every frame at once and any number of openers, so they cannot show a sound
// cut short or a device taken by the sound before.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "file_device_output.h"
#include "kelvra.h"
#include "support/alsa_home.h"
#include "support/clocked_device.h"

namespace {

using namespace kelvra::test;

constexpr int32_t rate = 8000;

std::vector<int16_t> ramp(std::size_t count, int step, int start) {
    std::vector<int16_t> r(count);
    for (std::size_t i = 0; i < count; ++i) r[i] = static_cast<int16_t>(start + static_cast<int>(i) * step);
    return r;
}

// How many samples from the start of `got` are the ones `wanted` begins with.
std::size_t same_from_start(const std::vector<int16_t>& got, const std::vector<int16_t>& wanted) {
    const std::size_t n = std::min(got.size(), wanted.size());
    return static_cast<std::size_t>(std::mismatch(got.begin(), got.begin() + n, wanted.begin()).first - got.begin());
}

class Clocked : public ::testing::Test {
protected:
    ClockedDevice device_files() const { return {folder / "played.raw", folder / "captured.raw", folder / "device.lock"}; }

    // True once `sound` stands whole in what the clock played, within a bound
    // far past its length.
    bool played_whole(const std::vector<int16_t>& sound) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (;;) {
            const auto out = output_samples(device_files().played);
            if (std::search(out.begin(), out.end(), sound.begin(), sound.end()) != out.end()) return true;
            if (std::chrono::steady_clock::now() >= give_up) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void save(const std::string& path, const std::vector<int16_t>& mono) {
        ASSERT_EQ(savewav16(path.c_str(), 1, rate, static_cast<int32_t>(mono.size()), mono.data(), mono.data()), 1);
    }

    TempFolder folder;
    CurrentDirectory in_folder{folder.path()};
};

// The device holds a tenth of a second that the clock has yet to play when
// the last frame is written: a sound played once is over only when that
// tail has been played, not dropped with the device.
// A click shorter than the device's start threshold starts the device too.
TEST_F(Clocked, ASoundPlayedOncePlaysToItsLastFrame) {
    AlsaHome home{folder, clocked_device(device_files())};
    for (std::size_t length : {1600, 40}) {  // a fifth of a second; a click of 5 ms
        std::filesystem::remove(device_files().played);
        const auto sound = ramp(length, 7, -5000);
        const std::string path = folder / "once.wav";
        save(path, sound);
        ASSERT_EQ(Playfile(path.c_str(), 1), 1);
        EXPECT_TRUE(played_whole(sound)) << output_samples(device_files().played).size() << " samples played of "
                                         << sound.size();
        stopplay();
    }
}

// A device that stops playing partway through a sound played once still
// holds frames when the sound should have ended: the sound is given up on
// within a second after that, and the device let go of without any request.
TEST_F(Clocked, ASoundOnADeviceThatStopsPlayingLetsTheDeviceGo) {
    ClockedDevice stalling = device_files();
    stalling.stall_after = 400;
    AlsaHome home{folder, clocked_device(stalling)};
    const std::string path = folder / "once.wav";
    save(path, ramp(1600, 7, -5000));  // a fifth of a second
    ASSERT_EQ(Playfile(path.c_str(), 1), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const int lock = open(stalling.lock.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(lock, 0);
    EXPECT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0) << "the device is still held";
    close(lock);
    stopplay();
}

// A file whose header declares more samples than it holds (one still being
// written) plays the samples there when it was opened, and stops: what is
// appended later is not played. The file is read as the clock plays, so the
// appended samples come before the reading has reached the end.
TEST_F(Clocked, AFileDeclaringMoreThanItHoldsPlaysWhatItHeld) {
    AlsaHome home{folder, clocked_device(device_files())};
    const auto sound = ramp(6000, 3, -9000);  // three quarters of a second
    const std::string path = folder / "growing.wav";
    save(path, sound);
    std::vector<uint8_t> file = read_bytes(path);
    constexpr uint32_t declared_bytes = 16000 * 2;
    for (int i = 0; i < 4; ++i) file[40 + i] = static_cast<uint8_t>(declared_bytes >> (8 * i));
    write_bytes(path, file);
    ASSERT_EQ(Playfile(path.c_str(), 1), 1);
    const std::vector<int16_t> appended(4000, 30000);
    const std::vector<uint8_t> more = raw_bytes(appended);
    std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(more.data()),
                                                                 static_cast<std::streamsize>(more.size()));
    EXPECT_TRUE(played_whole(sound));
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const auto out = output_samples(device_files().played);
    EXPECT_EQ(std::count(out.begin(), out.end(), int16_t{30000}), 0);
    stopplay();
}

// A request that replaces a sound, or follows a stop, opens the device that
// sound holds: it waits for the sound to let the device go, and then plays.
TEST_F(Clocked, ASoundThatReplacesALoopGetsTheDevice) {
    AlsaHome home{folder, clocked_device(device_files())};
    const std::string loop = folder / "loop.wav";
    save(loop, std::vector<int16_t>(800, 1000));
    const auto sound = ramp(1200, 11, 3);
    const std::string once = folder / "once.wav";
    save(once, sound);
    std::vector<int16_t> sound_in_stereo;  // the same sound left and right
    for (int16_t s : sound) sound_in_stereo.insert(sound_in_stereo.end(), {s, s});
    const struct {
        const char* what;
        std::function<void()> replace;
        const std::vector<int16_t>& played;
    } cases[] = {
        {"Playfile", [&] { EXPECT_EQ(Playfile(once.c_str(), 1), 1); }, sound},
        {"playmono", [&] { playmono(1, rate, static_cast<int32_t>(sound.size()), sound.data()); }, sound},
        {"stopplay, then Playfile",
         [&] {
             stopplay();
             EXPECT_EQ(Playfile(once.c_str(), 1), 1);
         },
         sound},
        {"playstero",
         [&] { playstero(1, rate, static_cast<int32_t>(sound.size()), sound.data(), sound.data()); },
         sound_in_stereo},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(device_files().played);
        ASSERT_EQ(Playfile(loop.c_str(), 0), 1) << c.what;
        ASSERT_TRUE(wait_for_output(device_files().played, 400)) << c.what;  // the loop has the device
        c.replace();
        EXPECT_TRUE(played_whole(c.played)) << c.what;
        stopplay();
    }
}

// A device suspended mid-capture and resumed: capture goes on from where it
// was, whether the device comes back running, as a card that keeps its
// state does, or prepared to be started again.
TEST_F(Clocked, CaptureGoesOnAfterASuspend) {
    const auto input = ramp(4000, 13, 1);  // no sample is zero: none is taken for leading silence
    write_bytes(device_files().captured, raw_bytes(input));
    const struct {
        const char* what;
        long suspend_after;
        bool resumes_running;
    } cases[] = {
        {"never suspended", 0, true},
        {"resumed running", 1000, true},
        {"resumed prepared", 1000, false},
    };
    for (const auto& c : cases) {
        ClockedDevice d = device_files();
        d.suspend_after = c.suspend_after;
        d.resumes_running = c.resumes_running;
        AlsaHome home{folder, clocked_device(d)};
        std::vector<int16_t> buffer(1536);
        EXPECT_EQ(recording(rate, 1536, buffer.data()), 0) << c.what;
        EXPECT_EQ(same_from_start(buffer, std::vector<int16_t>(input.begin() + 512, input.begin() + 2048)), 1536u)
            << c.what;

        const std::string target = folder / "take.wav";
        EXPECT_EQ(Recordflie(target.c_str(), rate, 512), 1) << c.what;
        const auto take = samples_after_header(read_bytes(target));
        EXPECT_EQ(same_from_start(take, input), input.size()) << c.what << ": a take of " << take.size();
    }
}

// Recordflie waits two seconds and the length asked for, and the take is
// what a real-time device delivered meanwhile: 3 s less a millisecond here,
// whose sub-second part is the wait past the two seconds.
TEST_F(Clocked, ATakeLastsAsLongAsRecordflieWaits) {
    write_bytes(device_files().captured, raw_bytes(ramp(8000 * 4, 3, 1)));
    AlsaHome home{folder, clocked_device(device_files())};
    const std::string target = folder / "take.wav";
    ASSERT_EQ(Recordflie(target.c_str(), rate, 7992), 1);  // waits 2999 ms
    const std::size_t take = samples_after_header(read_bytes(target)).size();
    EXPECT_GT(take, std::size_t{rate} * 2999 / 1000 * 9 / 10);
    EXPECT_LT(take, std::size_t{rate} * 2999 / 1000 * 11 / 10);
}

// A device whose open or start answers late. A caller waits two seconds for
// an open or a start: one that answers within them succeeds; one that answers
// after them fails, and what opens too late is closed and never played, so
// that the device is free for the next request, which plays. Over a loop
// whose device is slow to let go, the request is accepted while the device
// lets go, and then plays, however late its own open answers: never refused
// and played after.
struct SlowCase {
    const char* name;
    long open_delay_ms, start_delay_ms;
    bool capture;       // recording; otherwise Playfile of a short sound
    bool in_time;       // answers within the caller's wait
    bool over_a_loop = false;  // the Playfile replaces a loop whose device is slow to close
};
void PrintTo(const SlowCase& c, std::ostream* os) { *os << c.name; }

class SlowDevice : public Clocked, public ::testing::WithParamInterface<SlowCase> {};

TEST_P(SlowDevice, AnswersInTimeOrFailsAndLeavesTheDeviceToTheNext) {
    const SlowCase& c = GetParam();
    const auto input = ramp(4000, 13, 1);
    write_bytes(device_files().captured, raw_bytes(input));
    const auto sound = ramp(800, 9, 5);
    const std::string path = folder / "once.wav";
    save(path, sound);
    const auto request = [&] {
        std::vector<int16_t> buffer(1536);
        return c.capture ? recording(rate, 1536, buffer.data()) == 0 : Playfile(path.c_str(), 1) == 1;
    };
    if (c.over_a_loop) {
        ClockedDevice slow_to_close = device_files();
        slow_to_close.close_delay_ms = 300;
        AlsaHome home{folder, clocked_device(slow_to_close)};
        const std::string loop = folder / "loop.wav";
        save(loop, std::vector<int16_t>(800, 1000));
        ASSERT_EQ(Playfile(loop.c_str(), 0), 1);
        ASSERT_TRUE(wait_for_output(device_files().played, 400));
    }
    {
        ClockedDevice slow = device_files();
        slow.open_delay_ms = c.open_delay_ms;
        slow.start_delay_ms = c.start_delay_ms;
        AlsaHome home{folder, clocked_device(slow)};
        EXPECT_EQ(request(), c.in_time);
        if (c.over_a_loop) std::filesystem::remove(device_files().played);  // the loop's, dropped by now
        if (!c.capture && c.in_time) {
            EXPECT_TRUE(played_whole(sound));
        }
        // Past the late answer: a sound opened too late stays unheard.
        std::this_thread::sleep_for(std::chrono::milliseconds(c.in_time ? 0 : 1500));
        if (!c.capture && !c.in_time) {
            const auto heard = output_samples(device_files().played);
            EXPECT_TRUE(heard.empty()) << heard.size();
        }
    }
    AlsaHome home{folder, clocked_device(device_files())};
    std::filesystem::remove(device_files().played);
    EXPECT_TRUE(request()) << "the request after";
    if (!c.capture) {
        EXPECT_TRUE(played_whole(sound)) << "the request after";
    }
    stopplay();
}

INSTANTIATE_TEST_SUITE_P(Cases, SlowDevice,
                         ::testing::Values(SlowCase{"PlayOpensInASecond", 1000, 0, false, true},
                                           SlowCase{"PlayOpensPastTheWait", 2600, 0, false, false},
                                           SlowCase{"PlayOverASlowLoopOpensPastTheWait", 2600, 0, false, true, true},
                                           SlowCase{"CaptureOpensInASecond", 1000, 0, true, true},
                                           SlowCase{"CaptureOpensPastTheWait", 2600, 0, true, false},
                                           SlowCase{"CaptureStartsPastTheWait", 0, 2600, true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
