#include "capture_worker.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "device.h"
#include "device_lock.h"
#include "fork_handlers.h"
#include "worker_crew.h"

namespace kelvra::platform::alsa {

// A stream and what its callers want of it; guarded by the service's mutex.
struct CaptureEntry {
    std::unique_ptr<CaptureStream> stream;
    bool want_running = false;
    bool want_closed = false;
    bool running = false;       // started and not failed
    bool sated = false;         // its sink wants no more
    bool busy = false;          // a worker is in a device call on it
    uint64_t starts_asked = 0;  // start requests, and how many were answered
    uint64_t starts_answered = 0;
    bool started = false;  // the answer to the last one
};

namespace {

constexpr milliseconds read_poll{5};
constexpr milliseconds answer_step{5};

// An open the worker makes for a caller, who may stop waiting for it.
struct OpenJob {
    uint16_t bits, channels;
    uint32_t rate;
    snd_pcm_t* pcm = nullptr;
    bool done = false;
    bool given_up = false;
};

class CaptureService {
public:
    Capture open(uint16_t bits, uint16_t channels, uint32_t rate, CaptureStream::Sink sink) {
        auto job = std::make_shared<OpenJob>(OpenJob{bits, channels, rate});
        std::unique_lock<std::mutex> lock(mutex_);
        opens_.push_back(job);
        wake_.notify_all();
        if (!wait_for(lock, [&] { return job->done; })) {
            job->given_up = true;  // the worker closes what it opens too late
            opens_.erase(std::remove(opens_.begin(), opens_.end(), job), opens_.end());
            return nullptr;
        }
        if (!job->pcm) return nullptr;
        auto entry = std::make_shared<CaptureEntry>();
        const uint32_t frame_bytes = channels * (bits / 8u);
        entry->stream = std::make_unique<CaptureStream>(job->pcm, rate, frame_bytes, silence_byte(bits), std::move(sink));
        entries_.push_back(entry);
        return entry;
    }

    bool start(const Capture& entry) {
        std::unique_lock<std::mutex> lock(mutex_);
        entry->want_running = true;
        entry->sated = false;
        const uint64_t asked = ++entry->starts_asked;
        wake_.notify_all();
        return wait_for(lock, [&] { return entry->starts_answered >= asked; }) && entry->started;
    }

    void stop(const Capture& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entry->want_running = false;
        wake_.notify_all();
    }

    void close(Capture& entry) {
        std::lock_guard<std::mutex> lock(mutex_);
        entry->want_running = false;
        entry->want_closed = true;
        entry.reset();
        wake_.notify_all();
    }

    void lock_for_fork() { mutex_.lock(); }
    void unlock_in_parent() { mutex_.unlock(); }
    // The child has none of the parent's threads, and its devices are the
    // parent's: it forgets them without touching them.
    void forget_in_child() {
        crew_.forget_after_fork();
        new (&wake_) std::condition_variable;
        new (&entries_) std::vector<Capture>;
        new (&opens_) std::deque<std::shared_ptr<OpenJob>>;
        mutex_.unlock();
    }

private:
    // Waits for `answered` up to the open bound, replacing a stuck worker on
    // the way; false when the answer did not come in time.
    template <typename Answered>
    bool wait_for(std::unique_lock<std::mutex>& lock, Answered answered) {
        const auto deadline = Clock::now() + open_bound;
        while (!answered()) {
            if (crew_.abandon_if_stuck()) wake_.notify_all();
            const Worker* worker = crew_.current([this](WorkerHandle w) { work(std::move(w)); });
            if (!worker || worker->open_unanswered() || Clock::now() >= deadline) return false;
            wake_.wait_for(lock, answer_step);
        }
        return true;
    }

    // Runs one device call on the worker, without the lock.
    template <typename Call>
    void outside(std::unique_lock<std::mutex>& lock, Worker& worker, Call call) {
        worker.enter_call();
        lock.unlock();
        call();
        lock.lock();
        worker.leave_call();
    }

    void open_next(std::unique_lock<std::mutex>& lock, Worker& worker) {
        std::shared_ptr<OpenJob> job = opens_.front();
        opens_.pop_front();
        snd_pcm_t* pcm = nullptr;
        worker.opening = true;
        outside(lock, worker, [&] { pcm = open_default(SND_PCM_STREAM_CAPTURE, job->bits, job->channels, job->rate); });
        worker.opening = false;
        if (job->given_up) {
            if (pcm) outside(lock, worker, [&] { close_device(pcm); });
            return;
        }
        job->pcm = pcm;
        job->done = true;
        wake_.notify_all();
    }

    // Brings one entry to what is wanted of it, or reads from it; true when
    // that did something.
    bool serve(std::unique_lock<std::mutex>& lock, Worker& worker, const Capture& entry) {
        CaptureStream& stream = *entry->stream;
        entry->busy = true;
        bool did = true;
        if (entry->want_closed) {
            entries_.erase(std::remove(entries_.begin(), entries_.end(), entry), entries_.end());
            outside(lock, worker, [&] { entry->stream.reset(); });
        } else if (entry->starts_answered < entry->starts_asked) {
            const uint64_t asked = entry->starts_asked;
            bool started = entry->running;
            if (!started) outside(lock, worker, [&] { started = stream.begin(); });
            entry->running = started;
            entry->want_running = entry->want_running && started;
            entry->started = started;
            entry->starts_answered = asked;
            wake_.notify_all();
        } else if (!entry->want_running && entry->running) {
            outside(lock, worker, [&] { stream.end(); });
            entry->running = false;
        } else if (entry->running && !entry->sated) {
            CaptureStream::Pumped pumped = CaptureStream::Pumped::nothing;
            outside(lock, worker, [&] { pumped = stream.pump(); });
            if (pumped == CaptureStream::Pumped::failed) entry->running = false;
            if (pumped == CaptureStream::Pumped::sated) entry->sated = true;
            did = pumped != CaptureStream::Pumped::nothing;
        } else {
            did = false;
        }
        entry->busy = false;
        return did;
    }

    bool close_next(std::unique_lock<std::mutex>& lock, Worker& worker) {
        const auto closing = std::find_if(entries_.begin(), entries_.end(),
                                          [](const Capture& e) { return e->want_closed && !e->busy && e->stream; });
        if (closing == entries_.end()) return false;
        const Capture entry = *closing;
        serve(lock, worker, entry);
        return true;
    }

    bool reading() const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [](const Capture& e) { return e->running && !e->sated && !e->want_closed; });
    }

    void work(WorkerHandle self) {
        Worker& worker = *self;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!worker.abandoned) {
            // Closes come first: a device let go of before an open was asked
            // for is free for that open (a device may take one opener only).
            if (close_next(lock, worker)) continue;
            if (!opens_.empty()) {
                open_next(lock, worker);
                continue;
            }
            bool did = false;
            const std::vector<Capture> entries = entries_;  // serving one may remove it
            for (const Capture& entry : entries) {
                if (worker.abandoned || !opens_.empty()) break;
                if (!entry->busy && entry->stream) did = serve(lock, worker, entry) || did;
            }
            if (did || worker.abandoned || !opens_.empty()) continue;
            if (reading())
                wake_.wait_for(lock, read_poll);
            else
                wake_.wait(lock);
        }
        crew_.ended(self);
    }

    std::mutex mutex_;  // held only briefly: never across a device call
    std::condition_variable wake_;
    WorkerCrew crew_;
    std::deque<std::shared_ptr<OpenJob>> opens_;
    std::vector<Capture> entries_;
};

// Made at load and never destroyed: the worker may be in a device call while
// the process exits.
CaptureService* const the_service = new CaptureService;

}  // namespace

ForkHandlers capture_fork_handlers() {
    return {[] { the_service->lock_for_fork(); }, [] { the_service->unlock_in_parent(); },
            [] { the_service->forget_in_child(); }};
}

Capture open_capture(uint16_t bits, uint16_t channels, uint32_t rate, CaptureStream::Sink sink) {
    if ((bits != 8 && bits != 16) || channels < 1 || channels > 2 || rate == 0) return nullptr;
    try {
        return the_service->open(bits, channels, rate, std::move(sink));
    } catch (...) {
        return nullptr;
    }
}

bool start_capture(const Capture& capture) { return capture && the_service->start(capture); }

void stop_capture(const Capture& capture) {
    if (capture) the_service->stop(capture);
}

void close_capture(Capture& capture) {
    if (capture) the_service->close(capture);
}

}  // namespace kelvra::platform::alsa
