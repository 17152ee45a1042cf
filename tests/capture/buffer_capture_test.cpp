/*
 * Runs recording() against the fake backend, whose input counts up from 1, so a returned value
 * shows which position of the capture it came from. The call captures 2048 samples, skips the
 * first 512 as lead-in and hands back at most 1536. A test first sets delays, short deliveries or
 * failures in the shared fake::state(), then makes the call, then reads the logged wave calls,
 * sleeps and clock. SetUp must run before each scenario, also inside loops, or the logs of the
 * previous one are still there.
 */
#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "kelvra.h"
#include "support/fake_backend.h"

namespace {

namespace fake = kelvra::platform::fake;
using Calls = std::vector<std::string>;

// A device whose input counts up from 1, so every sample tells its position.
std::vector<int16_t> counting_input() {
    std::vector<int16_t> samples(2048);
    std::iota(samples.begin(), samples.end(), int16_t{1});
    return samples;
}

class BufferCapture : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        fake::state().input_samples = counting_input();
    }
    // Sleeps after the timed wait: the polling for a late device.
    uint64_t late_wait_ms() const {
        const auto& s = fake::state().sleeps;
        // The first sleep is the timed wait, so the sum starts at the second; at least one sleep
        // must have been logged. The uint64_t start value keeps the addition in 64 bits.
        return std::accumulate(s.begin() + 1, s.end(), uint64_t{0});
    }
};

TEST_F(BufferCapture, ReturnsTheCaptureFromSample512On) {
    // 1536 is the capture less its lead-in, 2048 - 512, so index 0 holds the 513th sample and the
    // last index the 2048th.
    std::vector<int16_t> buffer(1536);
    EXPECT_EQ(recording(44100, 1536, buffer.data()), 0);
    EXPECT_EQ(buffer.front(), 513);
    EXPECT_EQ(buffer.back(), 2048);
    EXPECT_EQ(fake::state().wave_calls, (Calls{"open", "prepare", "add", "start", "stop", "close"}));
}

TEST_F(BufferCapture, AsksForSixteenBitMonoAtTheRate) {
    std::vector<int16_t> buffer(16);
    recording(22050, 16, buffer.data());
    const auto& f = fake::state().opened_format;
    EXPECT_EQ(f.format_tag, 1);
    EXPECT_EQ(f.channels, 1);
    EXPECT_EQ(f.samples_per_second, 22050u);
    EXPECT_EQ(f.average_bytes_per_second, 44100u);
    EXPECT_EQ(f.block_align, 2);
    EXPECT_EQ(f.bits_per_sample, 16);
    EXPECT_EQ(f.extra_size, 0);
}

TEST_F(BufferCapture, WaitsFor2048SamplesTruncated) {
    // The wait is 2048 * 1000 / rate, cut to whole milliseconds: 2048000 / 11025 = 185.76 gives
    // 185. A rate of 0 must give 0 instead of dividing by it.
    for (const auto& [rate, wait] : {std::pair{8000, 256u}, {11025, 185u}, {44100, 46u}, {0, 0u}}) {
        EXPECT_EQ(kelvra::capture::buffer_wait_ms(rate), wait) << rate;
        SetUp();
        std::vector<int16_t> buffer(4);
        EXPECT_EQ(recording(rate, 4, buffer.data()), 0) << rate;
        ASSERT_FALSE(fake::state().sleeps.empty());
        EXPECT_EQ(fake::state().sleeps.front(), wait) << rate;
    }
}

TEST_F(BufferCapture, DeliveryOnTimeIsNotWaitedFor) {
    std::vector<int16_t> buffer(4);
    recording(8000, 4, buffer.data());
    EXPECT_EQ(fake::state().sleeps, (std::vector<uint32_t>{256}));
}

TEST_F(BufferCapture, LateDeliveryGivesTheDeliveredSamples) {
    // With a timed wait of 46 ms and steps of 10, the first poll at or after 900 comes at 46 + 86
    // * 10 = 906.
    fake::state().delivery_after_ms = 900;
    std::vector<int16_t> buffer(1536);
    EXPECT_EQ(recording(44100, 1536, buffer.data()), 0);
    EXPECT_EQ(buffer.front(), 513);
    EXPECT_EQ(buffer.back(), 2048);
    EXPECT_GE(fake::state().clock_ms, 900u);
    EXPECT_LT(fake::state().clock_ms, 900u + 10u);  // polled in 10 ms steps
    for (uint32_t step : std::vector<uint32_t>(fake::state().sleeps.begin() + 1, fake::state().sleeps.end()))
        EXPECT_EQ(step, 10u);
}

TEST_F(BufferCapture, NoDeliveryFailsAfterTwoSecondsMoreAndLeavesTheBuffer) {
    fake::state().delivery_after_ms = fake::never;
    // The fill of 77 would reveal a write to the caller's buffer on failure.
    std::vector<int16_t> buffer(1536, 77);
    EXPECT_EQ(recording(44100, 1536, buffer.data()), 6);
    EXPECT_EQ(buffer, std::vector<int16_t>(1536, 77));
    EXPECT_EQ(late_wait_ms(), 2000u);
}

// An input that stops part-way fails only when the samples returned were not
// all recorded: the lead-in and the samples asked for, at most the capture.
TEST_F(BufferCapture, AShortDeliveryFailsWhenItMissesSamplesAskedFor) {
    struct Case {
        int32_t count;
        uint32_t recorded_bytes;
        int32_t result;
    };
    // Four samples need (512 + 4) * 2 = 1032 bytes, so 1030 is one sample short. A count of 3000
    // is capped at the whole capture, 4096 bytes, and a count of 0 needs nothing, not even the
    // lead-in.
    for (const Case c : {Case{4, 1032, 0}, Case{4, 1030, 6}, Case{1536, 4096, 0}, Case{1536, 4094, 6},
                         Case{3000, 4094, 6}, Case{0, 0, 0}}) {
        fake::reset();
        fake::state().recorded_bytes = c.recorded_bytes;
        fake::state().input_samples = std::vector<int16_t>(2048, 9);
        std::vector<int16_t> buffer(std::max(c.count, 1), 77);
        EXPECT_EQ(recording(44100, c.count, buffer.data()), c.result) << c.count << " " << c.recorded_bytes;
        if (c.result != 0) {
            EXPECT_EQ(buffer, std::vector<int16_t>(buffer.size(), 77));
        }
    }
}

TEST_F(BufferCapture, TheBoundIsElapsedTimeWhenSleepsRunLong) {
    // A 10 ms sleep that lasts 16 ms, as at a coarse system timer.
    fake::state().delivery_after_ms = fake::never;
    // Each step now lasts 16 ms, so the bound is reached after 125 steps; counting 200 steps
    // instead would take 3200 ms and break the upper limit below.
    fake::state().sleep_overrun_ms = 6;
    std::vector<int16_t> buffer(4);
    EXPECT_EQ(recording(44100, 4, buffer.data()), 6);
    const uint64_t timed_wait = 46 + 6;
    EXPECT_GE(fake::state().clock_ms - timed_wait, 2000u);
    EXPECT_LT(fake::state().clock_ms - timed_wait, 2000u + 16u);
}

TEST_F(BufferCapture, QueuesOneBufferOf2048Samples) {
    std::vector<int16_t> buffer(4);
    recording(22050, 4, buffer.data());
    const auto& b = fake::state().prepared_buffer;
    EXPECT_NE(b.data, nullptr);
    // The queued length is 2048 * 2 bytes and does not shrink with the count of 4.
    EXPECT_EQ(b.length, 4096u);
    EXPECT_EQ(b.bytes_recorded, 4096u);
    EXPECT_EQ(b.flags, 0u);
}

TEST_F(BufferCapture, SamplesNoCaptureFilledReadAsSilence) {
    // Only 1536 of the 2000 samples exist; the other 464 must be overwritten with zeros, not left
    // at 77.
    std::vector<int16_t> buffer(2000, 77);
    EXPECT_EQ(recording(44100, 2000, buffer.data()), 0);
    EXPECT_EQ(buffer[1535], 2048);
    EXPECT_EQ(std::vector<int16_t>(buffer.begin() + 1536, buffer.end()), std::vector<int16_t>(464, 0));
}

TEST_F(BufferCapture, CountZeroCapturesWithoutWriting) {
    int16_t untouched = 55;
    EXPECT_EQ(recording(44100, 0, &untouched), 0);
    EXPECT_EQ(untouched, 55);
    EXPECT_EQ(fake::state().wave_calls.back(), "close");
}

TEST_F(BufferCapture, FailuresReleaseWhatWasAcquired) {
    struct Case {
        const char* name;
        void (*fail)(fake::State&);
        int32_t code;
        Calls calls;
    };
    // The code names the step that failed. In the "flags" case prepare itself reports success, yet
    // the unexpected flags count as a failed prepare. Once add has been tried, reset must come
    // before close.
    const Case cases[] = {
        {"open", [](fake::State& s) { s.open_result = 2; }, 3, {"open"}},
        {"prepare", [](fake::State& s) { s.prepare_result = 11; }, 4, {"open", "prepare", "close"}},
        {"flags", [](fake::State& s) { s.flags_after_prepare = 3; }, 4, {"open", "prepare", "close"}},
        {"add", [](fake::State& s) { s.add_result = 11; }, 5, {"open", "prepare", "add", "reset", "close"}},
        {"start", [](fake::State& s) { s.start_result = 1; }, 6, {"open", "prepare", "add", "start", "reset", "close"}},
    };
    for (const auto& c : cases) {
        SetUp();
        c.fail(fake::state());
        std::vector<int16_t> buffer(8, 77);
        EXPECT_EQ(recording(44100, 8, buffer.data()), c.code) << c.name;
        EXPECT_EQ(fake::state().wave_calls, c.calls) << c.name;
        EXPECT_FALSE(fake::state().buffer_queued) << c.name;  // handed back before the close
        EXPECT_EQ(buffer, std::vector<int16_t>(8, 77)) << c.name;
        EXPECT_TRUE(fake::state().sleeps.empty()) << c.name;
    }
}

}  // namespace
