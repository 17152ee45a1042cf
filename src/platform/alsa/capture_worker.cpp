// The capture worker: it brings each capture to what its caller asks, one
// device call at a time, and reads the running ones into their sinks. Closes
// come first, then opens: a device let go of before an open was asked for is
// free for that open (a device may take one opener only).
#include <algorithm>

#include "capture_service.h"

namespace kelvra::platform::alsa {
namespace {

// How often running captures are read while nothing else is asked.
constexpr milliseconds read_poll{5};

}  // namespace

// One device call on `entry`, which no other worker touches meanwhile. A
// worker given up on during the call tells the current one that the entry is
// free again.
template <typename Call>
void CaptureService::call(std::unique_lock<std::mutex>& lock, Worker& worker, CaptureEntry& entry, Call device_call,
                          bool opening) {
    entry.busy = true;
    struct Free {
        CaptureEntry& entry;
        Worker& worker;
        DeviceService& core;
        ~Free() {
            entry.busy = false;
            if (worker.abandoned) core.signal();
        }
    } free{entry, worker, core};
    core.outside(lock, worker, device_call, opening);
}

bool CaptureService::close_next(std::unique_lock<std::mutex>& lock, Worker& worker) {
    const auto at = std::find_if(entries.begin(), entries.end(), [](const Capture& e) {
        return e->close_asked && !e->busy && e->state != CaptureState::closing;
    });
    if (at == entries.end()) return false;
    const Capture entry = *at;
    entry->state = CaptureState::closing;
    call(lock, worker, *entry, [&] { entry->stream.close(); });
    entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
    core.answer();
    return true;
}

bool CaptureService::open_next(std::unique_lock<std::mutex>& lock, Worker& worker) {
    const auto at = std::find_if(entries.begin(), entries.end(),
                                 [](const Capture& e) { return e->state == CaptureState::opening && !e->busy; });
    if (at == entries.end()) return false;
    const Capture entry = *at;
    bool opened = false;
    call(lock, worker, *entry, [&] { opened = entry->stream.open(); }, true);
    entry->failed = !opened;
    // A failed open has no device to close: the capture is forgotten at once.
    entry->state = opened ? CaptureState::open : CaptureState::closing;
    if (!opened) entries.erase(std::remove(entries.begin(), entries.end(), entry), entries.end());
    core.answer();
    return true;
}

// Serves what the caller asks of one capture, or reads it; true when that did something.
bool CaptureService::serve(std::unique_lock<std::mutex>& lock, Worker& worker, const Capture& entry) {
    CaptureEntry& e = *entry;
    if (e.start_asked) {
        if (e.state == CaptureState::open) {
            e.state = CaptureState::starting;
            bool started = false;
            call(lock, worker, e, [&] { started = e.stream.begin(); });
            e.state = started ? CaptureState::running : CaptureState::open;
            e.failed = !started;
        }
        e.start_asked = false;
        e.stop_asked = e.stop_asked && e.state == CaptureState::running;
        core.answer();
        return true;
    }
    if (e.stop_asked) {
        e.stop_asked = false;
        if (e.state != CaptureState::running) return true;
        e.state = CaptureState::stopping;
        call(lock, worker, e, [&] { e.stream.end(); });
        e.state = CaptureState::open;
        return true;
    }
    if (e.state != CaptureState::running || e.sated) return false;
    CaptureStream::Pumped pumped = CaptureStream::Pumped::failed;
    try {
        call(lock, worker, e, [&] { pumped = e.stream.pump(); });
    } catch (...) {
        // The sink could not take the frames (no memory): this capture ends
        // here, and its device stops; the service goes on.
        pumped = CaptureStream::Pumped::failed;
    }
    if (pumped == CaptureStream::Pumped::failed) {
        e.failed = true;
        e.state = CaptureState::stopping;
        call(lock, worker, e, [&] { e.stream.end(); });
        e.state = CaptureState::open;
    }
    if (pumped == CaptureStream::Pumped::sated) e.sated = true;
    return pumped != CaptureStream::Pumped::nothing;
}

bool CaptureService::reading() const {
    return std::any_of(entries.begin(), entries.end(),
                       [](const Capture& e) { return e->state == CaptureState::running && !e->sated && !e->close_asked; });
}

void CaptureService::work(std::unique_lock<std::mutex>& lock, Worker& worker) {
    const auto asked = [&] {
        return std::any_of(entries.begin(), entries.end(), [](const Capture& e) {
            return !e->busy && (e->close_asked || e->state == CaptureState::opening);
        });
    };
    while (!worker.abandoned && !core.exiting()) {
        const uint64_t seen = core.generation();
        if (close_next(lock, worker) || open_next(lock, worker)) continue;
        bool did = false;
        const std::vector<Capture> serving = entries;  // serving one may remove it
        for (const Capture& entry : serving) {
            if (worker.abandoned || asked()) break;
            if (!entry->busy && !entry->close_asked) did = serve(lock, worker, entry) || did;
        }
        if (did || worker.abandoned || asked()) continue;
        core.wait_for_request(lock, seen, reading() ? read_poll : milliseconds(-1));
    }
    // At exit or unload the captures still open, and the ones whose close
    // was asked and not yet served, let their devices go; one another worker
    // is in a call on stays with that call.
    if (!core.exiting() || worker.abandoned) return;
    for (const Capture& entry : entries)
        if (!entry->busy) entry->stream.let_go_in_background();
}

}  // namespace kelvra::platform::alsa
