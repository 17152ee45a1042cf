// The callers' side of the capture service: each request is left on its
// capture for the worker, and a caller waits for the worker's answer no
// longer than the table below says, never for a device call itself. A device
// that stalls or a sound server that is frozen holds up the worker; a caller
// then reports failure in time, and a worker stuck that long is replaced
// (see worker_crew.h).
#include <new>

#include "capture_service.h"
#include "capture_worker.h"
#include "fork_handlers.h"
#include "never_destroyed.h"

namespace kelvra::platform::alsa {
namespace {

// Whether a caller still waits, by its request and the capture's state; it
// waits at most the open bound, and fails when that has passed.
//                                         opening open   starting running stopping closing
constexpr bool open_waits_in[] =          {true,   false, false,   false,  false,   false};
constexpr bool start_waits_in[] =         {true,   true,  true,    false,  true,    false};

bool waits(const bool (&table)[6], CaptureState state) { return table[static_cast<int>(state)]; }

NeverDestroyed<CaptureService> service_storage;
CaptureService* const the_service = service_storage.get();

// Waits while `still_waiting()`, up to the open bound; false when the answer
// did not come in time.
template <typename StillWaiting>
bool wait_for_answer(std::unique_lock<std::mutex>& lock, StillWaiting still_waiting) {
    const auto asked = Clock::now();
    const auto deadline = [&](const Worker& w) { return w.open_unanswered() ? asked : asked + open_bound; };
    return the_service->core.wait(lock, [&] { return !still_waiting(); }, deadline, CaptureService::Body{the_service}) ==
           DeviceService::Waited::answered;
}

// Destroyed when the process exits: the worker leaves, waited for a bounded
// while.
struct LeaveAtExit {
    ~LeaveAtExit() {
        std::unique_lock<std::mutex> lock(the_service->core.mutex());
        the_service->core.leave(lock, exit_wait);
    }
} leave_at_exit;

void lock_for_fork() noexcept { the_service->core.lock_for_fork(); }
void unlock_in_parent() noexcept { the_service->core.unlock_in_parent(); }
// The child has none of the parent's threads, and its devices are the
// parent's: it forgets them without touching them, and without allocating.
void forget_in_child() noexcept {
    new (&the_service->entries) std::vector<Capture>;
    the_service->core.forget_in_child();
    the_service->core.unlock_in_parent();
}

}  // namespace

ForkHandlers capture_fork_handlers() { return {lock_for_fork, unlock_in_parent, forget_in_child}; }

Capture open_capture(uint16_t bits, uint16_t channels, uint32_t rate, CaptureStream::Sink sink) {
    if ((bits != 8 && bits != 16) || channels < 1 || channels > 2 || rate == 0) return nullptr;
    Capture entry;
    try {
        // Everything is allocated before the device opens: nothing can fail after.
        entry = std::make_shared<CaptureEntry>(bits, channels, rate, std::move(sink));
    } catch (...) {
        return nullptr;
    }
    std::unique_lock<std::mutex> lock(the_service->core.mutex());
    if (the_service->core.exiting()) return nullptr;
    try {
        the_service->entries.push_back(entry);
    } catch (...) {
        return nullptr;
    }
    the_service->core.signal();
    if (!wait_for_answer(lock, [&] { return waits(open_waits_in, entry->state); })) {
        entry->close_asked = true;  // the worker closes what it opens too late
        the_service->core.signal();
        return nullptr;
    }
    return entry->state == CaptureState::open ? entry : nullptr;
}

bool start_capture(const Capture& capture) {
    if (!capture) return false;
    std::unique_lock<std::mutex> lock(the_service->core.mutex());
    capture->start_asked = true;
    capture->stop_asked = false;
    capture->sated = false;
    the_service->core.signal();
    if (wait_for_answer(lock, [&] { return capture->start_asked && waits(start_waits_in, capture->state); }))
        return capture->state == CaptureState::running;
    // Given up on: a start that comes too late is stopped again.
    capture->start_asked = false;
    capture->stop_asked = true;
    the_service->core.signal();
    return false;
}

void stop_capture(const Capture& capture) {
    if (!capture) return;
    std::lock_guard<std::mutex> lock(the_service->core.mutex());
    capture->stop_asked = true;
    the_service->core.signal();
}

void close_capture(Capture& capture) {
    if (!capture) return;
    std::lock_guard<std::mutex> lock(the_service->core.mutex());
    capture->close_asked = true;
    capture.reset();
    the_service->core.signal();
}

}  // namespace kelvra::platform::alsa
