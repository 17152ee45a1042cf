#pragma once
// ALSA's default device writing into a FIFO: while no one reads it, the
// device's writes block once its few kilobytes are full and the device takes
// nothing more, the way a stuck USB or Bluetooth device or a frozen server
// behaves; once it is read again, the device recovers. What is read is kept,
// so a test can tell whether a sound came through.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/alsa_home.h"

namespace kelvra::test {

class FifoDevice {
public:
    // `folder` gets the FIFO and the .asoundrc; capture reads `captured`.
    explicit FifoDevice(const TempFolder& folder) : path_(folder / "device.fifo") {
        if (mkfifo(path_.c_str(), 0600) != 0) return;
        reader_ = open(path_.c_str(), O_RDONLY | O_NONBLOCK);
        if (reader_ >= 0) fcntl(reader_, F_SETPIPE_SZ, 4096);
        home_.emplace(folder, file_device(path_, folder / "captured.raw"));
    }
    ~FifoDevice() {
        stop_reading();
        if (reader_ >= 0) close(reader_);
    }
    FifoDevice(const FifoDevice&) = delete;
    FifoDevice& operator=(const FifoDevice&) = delete;

    bool ready() const { return reader_ >= 0; }

    // From now on what the device writes is taken: the device recovers.
    // Only the longest run of `value` is kept of it: a loop on a device that
    // keeps no time writes faster than anything could be stored.
    void start_reading(int16_t value) {
        if (drainer_.joinable()) return;
        drainer_ = std::thread([this, value] {
            std::vector<uint8_t> block(65536);
            std::size_t in_a_row = 0;
            int carried = -1;  // the first byte of a sample split between reads
            while (!done_) {
                pollfd in{reader_, POLLIN, 0};
                if (poll(&in, 1, 10) <= 0) continue;
                const ssize_t got = read(reader_, block.data(), block.size());
                for (ssize_t i = 0; i < got; ++i) {
                    if (carried < 0) {
                        carried = block[i];
                        continue;
                    }
                    const auto sample = static_cast<int16_t>(carried | block[i] << 8);
                    carried = -1;
                    in_a_row = sample == value ? in_a_row + 1 : 0;
                    if (in_a_row > longest_run_) longest_run_ = in_a_row;
                }
            }
        });
    }

    // Whether `run` samples in a row of the value came through within `bound`.
    bool heard(std::size_t run, std::chrono::milliseconds bound) {
        const auto give_up = std::chrono::steady_clock::now() + bound;
        while (longest_run_ < run) {
            if (std::chrono::steady_clock::now() >= give_up) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

private:
    void stop_reading() {
        done_ = true;
        if (drainer_.joinable()) drainer_.join();
    }

    std::string path_;
    int reader_ = -1;
    std::optional<AlsaHome> home_;
    std::atomic<bool> done_{false};
    std::atomic<std::size_t> longest_run_{0};
    std::thread drainer_;
};

}  // namespace kelvra::test
