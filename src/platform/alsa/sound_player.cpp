// The sound player: one current sound for the whole process, played by one
// long-lived worker thread that owns the playback device. A request leaves
// the sound it wants in a single slot, where a newer request replaces it
// before the worker gets to it, and waits a bounded while for the worker's
// answer: the sound it replaces is told to stop and given a moment to let
// its device go, and the device's open is given a couple of seconds. A device
// that stalls holds up the worker, never the caller: the request is then
// accepted and plays when the device takes frames again, or on a fresh
// worker once the stuck one is given up on.
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <new>

#include "../platform.h"
#include "../system.h"
#include "fork_handlers.h"
#include "playing_sound.h"
#include "worker_crew.h"

namespace kelvra::platform {
namespace {

using alsa::Clock;
using alsa::milliseconds;
using alsa::Worker;
using alsa::WorkerHandle;

// How long a request waits for the sound it replaces to let its device go;
// a healthy device takes a few milliseconds.
constexpr milliseconds release_wait{50};
constexpr milliseconds answer_step{5};

class Player {
public:
    // Leaves the request for the worker and waits for its answer: non-zero
    // when the sound started, or when it waits for a stuck device to let go.
    // A null file asks for silence.
    int request(std::FILE* file, bool loop) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (exiting_) {
            if (file) std::fclose(file);
            return file ? 0 : 1;
        }
        if (wanted_ && wanted_file_) std::fclose(wanted_file_);  // never got to: replaced
        wanted_ = true;
        wanted_id_ = ++last_id_;
        wanted_file_ = file;
        wanted_loop_ = loop;
        const uint64_t id = wanted_id_;
        wake_.notify_all();
        const auto asked = Clock::now();
        for (;;) {
            if (answered_id_ >= id) return answer_;
            const auto waited = Clock::now() - asked;
            if (crew_.abandon_if_stuck()) wake_.notify_all();
            Worker* worker = crew_.current([this](WorkerHandle w) { work(std::move(w)); });
            if (!worker) {
                if (wanted_id_ == id && wanted_) forget_wanted();
                return file ? 0 : 1;
            }
            if (!file) {
                // A stop waits for the sound to let its device go, briefly.
                if (waited > release_wait) return 1;
            } else if (opening_id_ >= id || worker->opening) {
                // The worker opens this sound's device, a newer one's or an
                // earlier one's: one that does not answer in time is left to it.
                if (waited > alsa::open_bound || worker->open_unanswered()) return 0;
            } else if (worker->in_call_longer_than(release_wait) || waited > alsa::open_bound) {
                // Stuck letting go of an earlier sound: this one waits its turn.
                return 1;
            }
            wake_.wait_for(lock, answer_step);
        }
    }

    // At exit: stops the sound and gives its device a moment to go. Never
    // waits for the worker itself, which may be stuck in the device.
    void stop_at_exit() {
        std::unique_lock<std::mutex> lock(mutex_);
        exiting_ = true;
        wake_.notify_all();
        wake_.wait_for(lock, alsa::exit_wait, [this] { return !playing_; });
    }

    void lock_for_fork() { mutex_.lock(); }
    void unlock_in_parent() { mutex_.unlock(); }
    // The child has none of the parent's threads and must not touch their
    // sound: it starts over with an empty slot, forgetting what the parent's
    // worker held without destroying it.
    void forget_in_child() {
        crew_.forget_after_fork();
        new (&wake_) std::condition_variable;
        wanted_ = false;
        wanted_file_ = nullptr;
        playing_ = false;
        opening_id_ = 0;
        answered_id_ = last_id_;
        mutex_.unlock();
    }

private:
    void forget_wanted() {
        if (wanted_file_) std::fclose(wanted_file_);
        wanted_ = false;
        wanted_file_ = nullptr;
    }

    // The worker's view of requests, between its device calls.
    class Requests : public alsa::Interruption {
    public:
        Requests(Player& player, Worker& worker) : player_(player), worker_(worker) {}
        bool now() override { return within(milliseconds(0)); }
        bool within(milliseconds bound) override {
            std::unique_lock<std::mutex> lock(player_.mutex_);
            worker_.leave_call();
            const bool waiting = player_.wake_.wait_for(lock, bound, [this] { return player_.interrupted(worker_); });
            worker_.enter_call();
            return waiting;
        }

    private:
        Player& player_;
        Worker& worker_;
    };

    bool interrupted(const Worker& worker) const { return wanted_ || exiting_ || worker.abandoned; }

    void work(WorkerHandle self) {
        Worker& worker = *self;
        Requests requests(*this, worker);
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return interrupted(worker); });
            if (worker.abandoned || exiting_) break;
            const uint64_t id = wanted_id_;
            std::FILE* const file = wanted_file_;
            const bool loop = wanted_loop_;
            wanted_ = false;
            wanted_file_ = nullptr;
            opening_id_ = id;
            worker.enter_call();
            worker.opening = true;
            lock.unlock();

            std::unique_ptr<alsa::PlayingSound> sound = file ? alsa::PlayingSound::open(file, loop) : nullptr;

            lock.lock();
            worker.leave_call();
            worker.opening = false;
            if (worker.abandoned || exiting_) {
                lock.unlock();
                sound.reset();
                lock.lock();
                break;
            }
            answered_id_ = id;
            answer_ = sound || !file ? 1 : 0;
            wake_.notify_all();
            if (!sound) continue;
            playing_ = true;
            worker.enter_call();
            lock.unlock();
            sound->play(requests);
            sound.reset();  // drops what the device holds and lets it go
            lock.lock();
            worker.leave_call();
            if (!worker.abandoned) playing_ = false;
            wake_.notify_all();
        }
        crew_.ended(self);
        wake_.notify_all();
    }

    std::mutex mutex_;  // held only briefly: never across a device call
    std::condition_variable wake_;
    alsa::WorkerCrew crew_;
    uint64_t last_id_ = 0;
    bool wanted_ = false;  // a request the worker has not taken yet
    uint64_t wanted_id_ = 0;
    std::FILE* wanted_file_ = nullptr;
    bool wanted_loop_ = false;
    uint64_t opening_id_ = 0;  // the request the worker took last
    uint64_t answered_id_ = 0;
    int answer_ = 0;
    bool playing_ = false;
    bool exiting_ = false;
};

// Made at load and never destroyed: the worker may be in a device call while
// the process exits.
Player* const the_player = new Player;

// Destroyed when the process exits (or the library is unloaded before any
// thread of its started): a sound still playing then stops.
struct StopAtExit {
    ~StopAtExit() { the_player->stop_at_exit(); }
} stop_at_exit;

}  // namespace

namespace alsa {
ForkHandlers player_fork_handlers() {
    return {[] { the_player->lock_for_fork(); }, [] { the_player->unlock_in_parent(); },
            [] { the_player->forget_in_child(); }};
}
}  // namespace alsa

int play_sound(const char* path, bool loop) {
    if (!path) return the_player->request(nullptr, false);
    std::FILE* file = open_regular_file(path);
    if (!file) {
        the_player->request(nullptr, false);  // a request that cannot play still stops the sound
        return 0;
    }
    return the_player->request(file, loop);
}

int play_private_sound(PrivateFolder* folder, const char* name, bool loop) {
    std::FILE* file = open_private_file(folder, name);
    if (!file) {
        the_player->request(nullptr, false);
        return 0;
    }
    return the_player->request(file, loop);
}

}  // namespace kelvra::platform
