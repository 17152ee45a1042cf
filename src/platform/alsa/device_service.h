#pragma once
// The core a device service is built on: the player and the capture each own
// one. Callers leave a request and wait for the worker's answer a bounded
// while; the worker makes every device call, outside the mutex, and sleeps
// until a request is newer than the last one it saw. What the core holds:
// - the mutex, held only briefly and never across a device call;
// - the request generation, which every request raises: a worker waits for
//   "newer than the one I saw", so no wake-up is lost, and a worker busy on
//   a device reads it without the mutex, and sleeps in poll() on an eventfd
//   that each request writes;
// - the worker crew (worker_crew.h), with the guard every device call goes
//   through: it ends the call and tells the crew however the call ends;
// - the fork and exit hooks.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "worker_crew.h"

namespace kelvra::platform::alsa {

class DeviceService {
public:
    DeviceService();
    DeviceService(const DeviceService&) = delete;
    DeviceService& operator=(const DeviceService&) = delete;

    std::mutex& mutex() { return mutex_; }

    // --- For callers, under the mutex ---------------------------------------

    // Tells the worker that something is asked of it.
    void signal();

    // The current worker, started on first need with `body(lock, worker)` as
    // its work; body returns when the worker is to leave. Null at exit, or
    // when no thread can be started.
    template <typename Body>
    Worker* worker(Body body) {
        if (exiting_) return nullptr;
        if (crew_.abandon_if_stuck()) signal();
        return crew_.current([this, body](WorkerHandle self) mutable { run(std::move(self), body); });
    }
    // The current worker if there is one; never starts one.
    Worker* existing_worker() { return crew_.existing(); }

    enum class Waited { answered, out_of_time, no_worker };
    // Waits until `answered()`, or until the deadline that `deadline(worker)`
    // gives for what the worker is doing now; the deadline is asked again
    // whenever the worker moves on. A stuck worker is replaced on the way.
    template <typename Answered, typename Deadline, typename Body>
    Waited wait(std::unique_lock<std::mutex>& lock, Answered answered, Deadline deadline, Body body) {
        for (;;) {
            if (answered()) return Waited::answered;
            Worker* w = worker(body);
            if (!w) return Waited::no_worker;
            const Clock::time_point until = deadline(*w);
            const Clock::time_point now = Clock::now();
            if (now >= until) return Waited::out_of_time;
            // A call that outlasts the abandonment bound is looked at then.
            answered_.wait_until(lock, std::min(until, w->in_call() ? w->call_started() + abandon_after + milliseconds(1)
                                                                       : until));
        }
    }

    bool exiting() const { return exiting_; }
    // At exit: no worker starts from now on, and the current one is told to
    // leave; waits up to `bound` for it to leave the library's code. The
    // lock is held on return.
    void leave(std::unique_lock<std::mutex>& lock, milliseconds bound);

    // --- For the worker ------------------------------------------------------

    // The generation of the newest request; read without the mutex.
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }
    // Sleeps, under the mutex, until a request newer than `seen` or the end
    // of `bound` (negative: no bound).
    void wait_for_request(std::unique_lock<std::mutex>& lock, uint64_t seen, milliseconds bound = milliseconds(-1));
    // The descriptor that becomes readable when a request comes, for poll();
    // read_signal() empties it.
    int signal_descriptor() const { return signal_fd_; }
    void read_signal();
    // Tells waiting callers that an answer or a state changed.
    void answer() { answered_.notify_all(); }

    // One device call on the worker, made without the mutex: `call()` runs
    // between enter and leave, and the crew learns that the call ended and
    // the callers are told, whether it returns or throws.
    template <typename Call>
    auto outside(std::unique_lock<std::mutex>& lock, Worker& worker, Call call, bool opening = false) {
        DeviceCall guard(*this, lock, worker, opening);
        return call();
    }

    // --- Fork hooks ------------------------------------------------------------
    void lock_for_fork() { mutex_.lock(); }
    void unlock_in_parent() { mutex_.unlock(); }
    // In the child, which has none of the parent's threads: the workers are
    // forgotten and the wake-ups made anew, without allocating; the service
    // resets its own state before this unlocks.
    void forget_in_child();

private:
    class DeviceCall {
    public:
        DeviceCall(DeviceService& core, std::unique_lock<std::mutex>& lock, Worker& worker, bool opening)
            : core_(core), lock_(lock), worker_(worker) {
            worker_.opening = opening;
            worker_.enter_call();
            lock_.unlock();
        }
        ~DeviceCall() {
            lock_.lock();
            worker_.leave_call();
            worker_.opening = false;
            core_.answer();
        }
        DeviceCall(const DeviceCall&) = delete;
        DeviceCall& operator=(const DeviceCall&) = delete;

    private:
        DeviceService& core_;
        std::unique_lock<std::mutex>& lock_;
        Worker& worker_;
    };

    // The worker's life: its body, run again after anything it throws, so
    // that a failed request leaves the service working; then the crew is told.
    template <typename Body>
    void run(WorkerHandle self, Body& body) {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!self->abandoned && !exiting_) {
            try {
                body(lock, *self);
                break;
            } catch (...) {
                if (!lock.owns_lock()) lock.lock();
            }
        }
        crew_.ended(self);
        answer();
    }

    std::mutex mutex_;
    std::condition_variable requested_;  // the worker waits here when it has no device to watch
    std::condition_variable answered_;   // callers wait here
    std::atomic<uint64_t> generation_{0};
    int signal_fd_ = -1;
    WorkerCrew crew_;
    bool exiting_ = false;
};

}  // namespace kelvra::platform::alsa
