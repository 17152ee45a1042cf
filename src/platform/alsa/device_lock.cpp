#include "device_lock.h"

#include <pthread.h>

#include <chrono>
#include <mutex>
#include <new>

#include "fork_handlers.h"

namespace kelvra::platform::alsa {
namespace {

// A fork waits this long for an open or close to end. One that takes longer
// (a sound server that does not answer) is not waited out: the fork goes on,
// and a child that inherits ALSA's locks taken finds its own device calls on
// a worker of its own, so none of its calls hangs; only its sound fails.
constexpr std::chrono::milliseconds fork_wait{500};

// Never destroyed: a worker may be inside a device call while the process exits.
std::timed_mutex* const the_lock = new std::timed_mutex;
bool held_for_fork = false;

void lock_for_fork() { held_for_fork = the_lock->try_lock_for(fork_wait); }
void unlock_in_parent() {
    if (held_for_fork) the_lock->unlock();
}
void renew_in_child() {
    if (held_for_fork)
        the_lock->unlock();
    else
        new (the_lock) std::timed_mutex;  // held by a thread the child does not have
}

// Installed at load. Prepare handlers run last installed first: the
// player's lock is taken first, then the capture service's, and this one
// last: no thread waits for another while it holds it.
struct ForkSafety {
    ForkSafety() {
        pthread_atfork(lock_for_fork, unlock_in_parent, renew_in_child);
        for (const ForkHandlers& h : {capture_fork_handlers(), player_fork_handlers()})
            pthread_atfork(h.lock_for_fork, h.unlock_in_parent, h.renew_in_child);
    }
} fork_safety;

std::unique_lock<std::timed_mutex> take_device_lock() { return std::unique_lock<std::timed_mutex>(*the_lock); }

}  // namespace

int open_device(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
    const auto lock = take_device_lock();
    return snd_pcm_open(pcm, name, stream, mode);
}

void close_device(snd_pcm_t* pcm) {
    const auto lock = take_device_lock();
    snd_pcm_close(pcm);
}

}  // namespace kelvra::platform::alsa
