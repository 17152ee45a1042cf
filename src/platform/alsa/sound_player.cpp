// The sound player: one current sound for the whole process, played by one
// long-lived worker thread that owns the playback device. A request leaves
// the sound it wants in a single slot, where a newer request replaces it
// before the worker gets to it, and waits a bounded while for the worker's
// answer (see the table below). A device that stalls holds up the worker,
// never the caller. While a sound plays the worker sleeps in one poll() over
// the device's descriptors and the core's eventfd, so a request wakes it at
// once and a playing sound costs a wake-up a period.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <new>
#include <optional>

#include "../platform.h"
#include "../system.h"
#include "device_poll.h"
#include "device_service.h"
#include "fork_handlers.h"
#include "never_destroyed.h"
#include "playing_sound.h"

namespace kelvra::platform {
namespace {

using alsa::Clock;
using alsa::milliseconds;
using alsa::Worker;

// How long a request waits for the sound it replaces to let its device go;
// a healthy device takes a few milliseconds.
constexpr milliseconds release_wait{50};

// What the worker is doing; only the worker moves it, under the core's mutex.
enum class PlayerState {
    idle,     // no device open; the worker waits for a request, or there is no worker
    opening,  // the worker opens the device for the request taken
    playing,  // the device plays the request taken; a newer request ends it
    closing,  // the worker lets the device go
};

// A request as its caller left it. The caller sets given_up when it stops
// waiting; the worker then closes what it opens too late and plays nothing.
struct PlayRequest {
    uint64_t id = 0;
    std::FILE* file = nullptr;  // null: silence
    bool loop = false;
    bool given_up = false;
};

// How long a caller waits, by what it asks and what the worker is doing, and
// its answer then. `bound` counts from the request; `stuck_after` from the
// start of the worker's current device call, one that holds up the sound
// before (a device that stalls, a server that does not answer): the request
// is then accepted and plays when the device lets go, or on a fresh worker.
struct Outcome {
    int answer;
    bool give_up;  // never plays: the worker closes what it opens too late
};
struct WaitRule {
    milliseconds bound;
    Outcome at_bound;
    milliseconds stuck_after;
    Outcome when_stuck;
};
constexpr milliseconds never{24 * 3600 * 1000};
constexpr Outcome accepted{1, false}, refused{0, true};
//                       bound             answer    stuck after   answer        state
constexpr WaitRule stop_rules[] = {{release_wait, accepted, release_wait, accepted},     // idle
                                   {release_wait, accepted, release_wait, accepted},     // opening
                                   {release_wait, accepted, release_wait, accepted},     // playing
                                   {release_wait, accepted, release_wait, accepted}};    // closing
constexpr WaitRule play_rules[] = {{alsa::open_bound, refused, never, refused},          // idle
                                   {alsa::open_bound, refused, never, refused},          // opening
                                   {alsa::open_bound, accepted, release_wait, accepted}, // playing
                                   {alsa::open_bound, accepted, release_wait, accepted}};// closing

class Player {
public:
    // Leaves the request for the worker and waits for its answer: non-zero
    // when the sound started, or when it waits for a stuck device to let go.
    // A null file asks for silence.
    int request(std::FILE* file, bool loop) {
        std::unique_lock<std::mutex> lock(core_.mutex());
        if (!file && state_ == PlayerState::idle && !wanted_) return 1;  // nothing plays: nothing to stop
        if (core_.exiting()) {
            if (file) std::fclose(file);
            return file ? 0 : 1;
        }
        if (wanted_ && wanted_->file) std::fclose(wanted_->file);  // never got to: replaced
        wanted_ = PlayRequest{++last_id_, file, loop, false};
        const uint64_t id = last_id_;
        core_.signal();
        const auto asked = Clock::now();
        const bool play = file != nullptr;
        const auto deadline = [&](const Worker& w) {
            // An open that has not answered in time fails the requests behind it.
            if (play && w.open_unanswered()) return asked;
            const WaitRule& rule = rule_for(play);
            const auto stuck = w.in_call() ? w.call_started() + rule.stuck_after : asked + never;
            return std::min(asked + rule.bound, stuck);
        };
        const auto waited = core_.wait(lock, [&] { return answered_id_ >= id; }, deadline, Body{this});
        if (waited == alsa::DeviceService::Waited::answered) return answer_;
        Outcome outcome = play ? refused : accepted;
        if (waited == alsa::DeviceService::Waited::out_of_time) {
            const Worker* w = core_.existing_worker();
            const WaitRule& rule = rule_for(play);
            const bool stuck = w && !(play && w->open_unanswered()) && w->in_call_longer_than(rule.stuck_after);
            if (!w || !(play && w->open_unanswered())) outcome = stuck ? rule.when_stuck : rule.at_bound;
        }
        if (outcome.give_up) give_up(id);
        return outcome.answer;
    }

    // When the exported front is unloaded: the sound stops on the worker,
    // and no one waits for it. A request for silence that is given up from
    // the start is answered to no caller.
    void stop_unwaited() {
        std::unique_lock<std::mutex> lock(core_.mutex());
        if ((state_ == PlayerState::idle && !wanted_) || core_.exiting()) return;
        if (wanted_ && wanted_->file) std::fclose(wanted_->file);
        wanted_ = PlayRequest{++last_id_, nullptr, false, true};
        core_.signal();
    }

    // At exit: stops the sound and lets the worker leave, waiting for it a
    // bounded while; never for a device call. The device is let go of on a
    // thread of ALSA's own (see close_device_in_background).
    void leave_at_exit() {
        std::unique_lock<std::mutex> lock(core_.mutex());
        if (wanted_) give_up(wanted_->id);
        core_.leave(lock, alsa::exit_wait);
    }

    void lock_for_fork() { core_.lock_for_fork(); }
    void unlock_in_parent() { core_.unlock_in_parent(); }
    // The child has none of the parent's threads and must not touch their
    // sound: it starts over idle, forgetting what the parent's worker held
    // without destroying it.
    void forget_in_child() {
        new (&wanted_) std::optional<PlayRequest>;
        new (&taken_) PlayRequest;
        state_ = PlayerState::idle;
        answered_id_ = last_id_;
        core_.forget_in_child();
        core_.unlock_in_parent();
    }

private:
    const WaitRule& rule_for(bool play) const {
        return (play ? play_rules : stop_rules)[static_cast<int>(state_)];
    }

    // Under the mutex: the request is not waited for any more.
    void give_up(uint64_t id) {
        if (wanted_ && wanted_->id == id) {
            if (wanted_->file) std::fclose(wanted_->file);
            wanted_.reset();
        }
        if (taken_.id == id) taken_.given_up = true;
    }

    // What a worker started for the player runs.
    struct Body {
        Player* player;
        void operator()(std::unique_lock<std::mutex>& lock, Worker& worker) const { player->work(lock, worker); }
    };

    // The worker's view of requests while it plays: the generation, read
    // without the mutex, and one poll() for the device and the eventfd.
    class Requests : public alsa::Interruption {
    public:
        Requests(alsa::DeviceService& core, Worker& worker, uint64_t seen) : core_(core), worker_(worker), seen_(seen) {}
        bool now() override {
            worker_.enter_call();  // between two device calls: not stuck in either
            return core_.generation() != seen_;
        }
        bool wait(snd_pcm_t* pcm, milliseconds bound) override {
            alsa::DevicePoll poll;
            // A device without descriptors is looked at again soon.
            const int timeout = pcm && !poll.watch(pcm) ? 10 : static_cast<int>(bound.count());
            poll.watch_signal(core_.signal_descriptor());
            if (now()) return true;
            worker_.leave_call();  // asleep, not stuck
            const bool signalled = poll.sleep(timeout);
            worker_.enter_call();
            if (signalled) core_.read_signal();
            poll.take_events();
            return now();
        }

    private:
        alsa::DeviceService& core_;
        Worker& worker_;
        const uint64_t seen_;
    };

    // Only the current worker moves the state; one abandoned mid-call
    // lets its own device go and leaves, touching nothing else.
    void move(PlayerState state) {
        state_ = state;
        core_.answer();
    }

    // Moves the worker through the states, one request at a time, until it
    // is abandoned or the process exits.
    void work(std::unique_lock<std::mutex>& lock, Worker& worker) {
        move(PlayerState::idle);
        std::unique_ptr<alsa::PlayingSound> sound;
        const auto let_go = [&] {
            if (core_.exiting() && sound) sound->let_go_in_background();
            core_.outside(lock, worker, [&] { sound.reset(); });
        };
        while (!worker.abandoned && !core_.exiting()) {
            if (!wanted_) {
                core_.wait_for_request(lock, seen_);
                seen_ = core_.generation();
                continue;
            }
            seen_ = core_.generation();
            taken_ = *wanted_;
            wanted_.reset();
            move(PlayerState::opening);
            if (std::FILE* const file = taken_.file) {
                const bool loop = taken_.loop;
                sound = core_.outside(lock, worker, [&] { return alsa::PlayingSound::open(file, loop); }, true);
            }
            if (worker.abandoned) return let_go();
            const bool still_wanted = !taken_.given_up && !core_.exiting();
            if (still_wanted) {
                answered_id_ = taken_.id;
                answer_ = sound || !taken_.file ? 1 : 0;
            }
            // Played only while its caller waits or has its answer, and no
            // newer request came meanwhile.
            if (sound && still_wanted && !wanted_) {
                move(PlayerState::playing);
                Requests requests(core_, worker, seen_);
                core_.outside(lock, worker, [&] { sound->play(requests); });
                if (worker.abandoned) return let_go();
            }
            if (sound) {
                move(PlayerState::closing);
                let_go();  // drops what the device holds and lets it go
                if (worker.abandoned) return;
            }
            move(PlayerState::idle);
        }
    }

    alsa::DeviceService core_;
    PlayerState state_ = PlayerState::idle;
    std::optional<PlayRequest> wanted_;  // the newest request, not taken yet
    PlayRequest taken_;                  // the request the worker took last
    uint64_t seen_ = 0;                  // the generation the worker last saw
    uint64_t last_id_ = 0;
    uint64_t answered_id_ = 0;
    int answer_ = 0;
};

alsa::NeverDestroyed<Player> player_storage;
Player* const the_player = player_storage.get();

// Destroyed when the process exits (the library is never unloaded): a sound
// still playing then stops, and the worker leaves the library's code.
struct LeaveAtExit {
    ~LeaveAtExit() { the_player->leave_at_exit(); }
} leave_at_exit;

}  // namespace

namespace alsa {
ForkHandlers player_fork_handlers() {
    return {[]() noexcept { the_player->lock_for_fork(); }, []() noexcept { the_player->unlock_in_parent(); },
            []() noexcept { the_player->forget_in_child(); }};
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

void stop_sound_for_unload() { the_player->stop_unwaited(); }

int play_private_sound(PrivateFolder* folder, const char* name, bool loop) {
    std::FILE* file = open_private_file(folder, name);
    if (!file) {
        the_player->request(nullptr, false);
        return 0;
    }
    return the_player->request(file, loop);
}

}  // namespace kelvra::platform
