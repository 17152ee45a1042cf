#include "device_service.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace kelvra::platform::alsa {

DeviceService::DeviceService() : signal_fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void DeviceService::signal() {
    generation_.fetch_add(1, std::memory_order_acq_rel);
    requested_.notify_all();
    const uint64_t one = 1;
    // A full counter already wakes the worker; nothing is lost when this fails.
    if (signal_fd_ >= 0) (void)!::write(signal_fd_, &one, sizeof one);
}

void DeviceService::read_signal() {
    uint64_t count = 0;
    if (signal_fd_ >= 0) (void)!::read(signal_fd_, &count, sizeof count);
}

void DeviceService::wait_for_request(std::unique_lock<std::mutex>& lock, uint64_t seen, milliseconds bound) {
    const auto newer = [&] { return generation() != seen; };
    if (bound < milliseconds(0))
        requested_.wait(lock, newer);
    else
        requested_.wait_for(lock, bound, newer);
}

void DeviceService::leave(std::unique_lock<std::mutex>& lock, milliseconds bound) {
    exiting_ = true;
    signal();
    const WorkerHandle worker = crew_.current_handle();
    if (!worker) return;
    // A worker still in a device call then returns into code that stays
    // mapped: the library is never unloaded.
    const auto until = Clock::now() + bound;
    if (!answered_.wait_until(lock, until, [&] { return worker->ended; })) return;
    lock.unlock();
    // Ended, but maybe not yet out of the code that ended it.
    const auto left = std::chrono::duration_cast<milliseconds>(until - Clock::now());
    const bool joined = posix::join_within(worker->thread, std::max(left, milliseconds(50)));
    lock.lock();
    // No worker listens any more, and none starts: the descriptor goes.
    if (joined && signal_fd_ >= 0) {
        ::close(signal_fd_);
        signal_fd_ = -1;
    }
}

void DeviceService::forget_in_child() {
    crew_.forget_after_fork();
    new (&requested_) std::condition_variable;
    new (&answered_) std::condition_variable;
    // The parent's eventfd is shared with the child; the child's worker
    // listens on one of its own.
    if (signal_fd_ >= 0) ::close(signal_fd_);
    signal_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

}  // namespace kelvra::platform::alsa
