#pragma once
// Streams to and from a private sound server beside a test, through the
// server's own clients: what reaches a sink's monitor, read as it arrives,
// and a steady tone played into a sink.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"

namespace kelvra::test {

constexpr int32_t server_rate = 44100;
constexpr std::size_t server_window = server_rate / 10;  // 100 ms

// A latency of 0 leaves it to the server, which then runs the sink far ahead.
inline std::vector<std::string> pulse_format_args(int latency_ms = 20) {
    std::vector<std::string> a{"--raw", "--format=s16le", "--rate=" + std::to_string(server_rate), "--channels=1"};
    if (latency_ms > 0) a.push_back("--latency-msec=" + std::to_string(latency_ms));
    return a;
}

// What reaches the output monitor, read on a thread as it arrives.
class MonitorRecording {
public:
    explicit MonitorRecording(const std::string& monitor) : parec_(args(monitor), ChildProcess::Pipe::from_stdout) {
        reader_ = std::thread([this] {
            int16_t block[512];
            ssize_t got;
            while ((got = read(parec_.fd(), block, sizeof block)) > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                samples_.insert(samples_.end(), block, block + got / 2);
            }
        });
    }
    ~MonitorRecording() {
        parec_.end();
        reader_.join();
    }
    std::size_t size() {
        std::lock_guard<std::mutex> lock(mutex_);
        return samples_.size();
    }
    std::vector<int16_t> since(std::size_t mark) {
        std::lock_guard<std::mutex> lock(mutex_);
        return std::vector<int16_t>(samples_.begin() + std::min(mark, samples_.size()), samples_.end());
    }
    // True once the monitor delivers: the recording is under way.
    bool wait_until_flowing() {
        for (int i = 0; i < 500 && size() < server_window; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return size() >= server_window;
    }

private:
    static std::vector<std::string> args(const std::string& monitor) {
        auto a = pulse_format_args();
        a.insert(a.begin(), {"parec", "-d", monitor});
        return a;
    }
    ChildProcess parec_;
    std::mutex mutex_;
    std::vector<int16_t> samples_;
    std::thread reader_;
};

// A steady tone played into the sink behind the default source.
class ToneIntoSource {
public:
    ToneIntoSource(const std::string& sink, double hz, int latency_ms = 20)
        : pacat_(args(sink, latency_ms), ChildProcess::Pipe::to_stdin) {
        std::signal(SIGPIPE, SIG_IGN);  // the helper may go first at the end
        writer_ = std::thread([this, hz] {
            std::vector<int16_t> block(server_window);
            for (uint64_t n = 0; !done_; n += block.size()) {
                for (std::size_t i = 0; i < block.size(); ++i)
                    block[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * hz * double(n + i) / server_rate));
                if (write(pacat_.fd(), block.data(), block.size() * 2) <= 0) break;  // paced by the pipe
            }
        });
    }
    ~ToneIntoSource() {
        done_ = true;
        pacat_.end();
        writer_.join();
    }

private:
    static std::vector<std::string> args(const std::string& sink, int latency_ms) {
        auto a = pulse_format_args(latency_ms);
        a.insert(a.begin(), {"pacat", "-d", sink});
        return a;
    }
    ChildProcess pacat_;
    std::atomic<bool> done_{false};
    std::thread writer_;
};

}  // namespace kelvra::test
