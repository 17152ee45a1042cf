// The capture service's own calls, through the clocked device, which lets one
// opener in at a time: a capture whose device was not closed keeps the next
// one out, and the device's lock file tells when it is closed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <new>
#include <stdexcept>
#include <thread>

#include "platform/alsa/capture_worker.h"
#include "support/alsa_home.h"
#include "support/clocked_device.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;
namespace alsa = kelvra::platform::alsa;

class CaptureService : public ::testing::Test {
protected:
    void SetUp() override { write_bytes(device.captured, std::vector<uint8_t>(64000, 7)); }

    // True once the device is closed, within `bound`.
    bool closed_within(std::chrono::milliseconds bound) const {
        const auto give_up = std::chrono::steady_clock::now() + bound;
        for (;;) {
            const int fd = open(device.lock.c_str(), O_RDWR | O_CLOEXEC);
            const bool free = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (fd >= 0) close(fd);
            if (free) return true;
            if (std::chrono::steady_clock::now() >= give_up) return false;
            std::this_thread::sleep_for(1ms);
        }
    }

    TempFolder folder;
    ClockedDevice device{folder / "played.raw", folder / "captured.raw", folder / "device.lock"};
    AlsaHome home{folder, clocked_device(device)};
};

// A sink that cannot take its frames (no memory, say) ends its own capture
// only: the device is closed when the capture is, and the next capture opens
// it and reads.
TEST_F(CaptureService, ASinkThatThrowsLeavesTheServiceWorking) {
    const std::function<bool(const uint8_t*, std::size_t)> sinks[] = {
        [](const uint8_t*, std::size_t) -> bool { throw std::bad_alloc(); },
        [](const uint8_t*, std::size_t) -> bool { throw std::runtime_error("sink"); },
    };
    for (const auto& sink : sinks) {
        alsa::Capture failing = alsa::open_capture(16, 1, 8000, sink);
        ASSERT_TRUE(failing);
        // The sink may throw before the caller reads the start's answer, and
        // the capture has then already failed: either answer is right.
        alsa::start_capture(failing);
        std::this_thread::sleep_for(50ms);  // the sink has thrown by now
        alsa::close_capture(failing);
        EXPECT_TRUE(closed_within(500ms));

        auto got = std::make_shared<std::atomic<std::size_t>>(0);
        alsa::Capture next = alsa::open_capture(16, 1, 8000, [got](const uint8_t*, std::size_t size) {
            *got += size;
            return true;
        });
        ASSERT_TRUE(next);
        EXPECT_TRUE(alsa::start_capture(next));
        const auto give_up = std::chrono::steady_clock::now() + 2s;
        while (*got == 0 && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
        EXPECT_GT(got->load(), 0u);
        alsa::close_capture(next);
        EXPECT_TRUE(closed_within(500ms));
    }
}

// A close lands at any moment of the worker's reads, also while a read finds
// nothing: the device is closed within half a second every time.
TEST_F(CaptureService, ACloseAtAnyMomentOfAReadClosesTheDevice) {
    for (int round = 0; round < 100; ++round) {
        alsa::Capture capture = alsa::open_capture(16, 1, 8000, [](const uint8_t*, std::size_t) { return true; });
        ASSERT_TRUE(capture) << round;
        ASSERT_TRUE(alsa::start_capture(capture)) << round;
        std::this_thread::sleep_for(std::chrono::microseconds(round % 40 * 125));
        alsa::close_capture(capture);
        ASSERT_TRUE(closed_within(500ms)) << "round " << round;
    }
}

}  // namespace
