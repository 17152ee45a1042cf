#pragma once
// The long-lived thread that makes a service's device calls, and what its
// callers know of it. A device call may not return for as long as a device
// stalls or a sound server is frozen, so no caller ever waits for one without
// a bound: a worker found in one call for too long is abandoned, once, and a
// fresh one takes over; the abandoned one ends when its call returns. At most
// one is abandoned at a time, so a device that never answers costs one
// thread, however many requests meet it.
//
// Everything here is guarded by the owning service's mutex, and lives on the
// heap for the rest of the process: a worker may still be in a device call
// while the process exits. The library that runs the workers is never
// unloaded (the exported front is), so none returns into unmapped code.
#include <atomic>
#include <chrono>
#include <memory>
#include <new>

#include "../posix/library_thread.h"

namespace kelvra::platform::alsa {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a caller waits for a device to open before it reports failure.
constexpr milliseconds open_bound{2000};
// How long a worker may spend in one device call before it is given up on:
// no sooner than an open is, so that a slow open still succeeds.
constexpr milliseconds abandon_after = open_bound;
// How long the process's exit waits for a sound or capture to let its device go.
constexpr milliseconds exit_wait{300};

// One worker thread as its service sees it. Whether it is in a device call,
// and since when, the worker sets without the mutex (it marks the moments it
// sleeps in poll() that way); the rest is under the service's mutex.
struct Worker {
    std::atomic<bool> calling{false};
    std::atomic<Clock::rep> since{0};
    bool opening = false;    // the call opens a device
    bool abandoned = false;  // no longer the service's: ends after its call
    bool ended = false;      // the thread has left the service's code
    pthread_t thread{};      // joinable until it ends abandoned

    void enter_call() {
        since.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        calling.store(true, std::memory_order_release);
    }
    void leave_call() { calling.store(false, std::memory_order_release); }
    bool in_call() const { return calling.load(std::memory_order_acquire); }
    Clock::time_point call_started() const {
        return Clock::time_point(Clock::duration(since.load(std::memory_order_relaxed)));
    }
    bool in_call_longer_than(milliseconds bound) const { return in_call() && Clock::now() - call_started() > bound; }
    // An open that has not answered in time: the device, or its server, is
    // not there to answer, and the requests behind it fail at once.
    bool open_unanswered() const { return opening && in_call_longer_than(open_bound); }
};

using WorkerHandle = std::shared_ptr<Worker>;

// The current worker and the one abandoned, if it has not ended yet.
class WorkerCrew {
public:
    // The current worker, starting one that runs `body(worker)` if there is
    // none. Null when no thread can be started.
    template <typename Body>
    Worker* current(Body body) {
        if (current_) return current_.get();
        try {
            WorkerHandle worker = std::make_shared<Worker>();
            if (!posix::start_library_thread([worker, body]() mutable { body(worker); }, &worker->thread)) return nullptr;
            current_ = std::move(worker);
        } catch (...) {
            return nullptr;
        }
        return current_.get();
    }

    // The current worker, or null; never starts one.
    Worker* existing() const { return current_.get(); }

    // Gives up on a current worker stuck in one device call, unless one given
    // up on before is still stuck; the next current(body) starts a fresh one.
    bool abandon_if_stuck() {
        if (abandoned_ && abandoned_->ended) abandoned_.reset();
        if (!current_ || abandoned_ || !current_->in_call_longer_than(abandon_after)) return false;
        current_->abandoned = true;
        abandoned_ = std::move(current_);
        return true;
    }

    // The current worker's record, or null.
    WorkerHandle current_handle() const { return current_; }

    // Called by a worker as it ends. One given up on is never joined.
    void ended(const WorkerHandle& worker) {
        worker->ended = true;
        if (worker->abandoned) pthread_detach(worker->thread);
        if (current_ == worker) current_.reset();
    }

    // In a forked child, which has none of the parent's threads: the records
    // are forgotten, never destroyed, and the child's first request starts
    // its own worker.
    void forget_after_fork() {
        new (&current_) WorkerHandle;
        new (&abandoned_) WorkerHandle;
    }

private:
    WorkerHandle current_;
    WorkerHandle abandoned_;
};

}  // namespace kelvra::platform::alsa
