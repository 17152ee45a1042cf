#include "device_lock.h"

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <new>

#include "fork_handlers.h"
#include "never_destroyed.h"
#include "worker_crew.h"

namespace kelvra::platform::alsa {
namespace {

// A fork waits this long for an open or close to end. One that takes longer
// (a sound server that does not answer) is not waited out: the fork goes on,
// and a child that inherits ALSA's locks taken marks its device layer
// unusable, so that its sound calls fail at once instead of hanging or
// waiting out their bounds. A holder known stuck, one past the open bound,
// is not waited for at all.
constexpr std::chrono::milliseconds fork_wait{500};
constexpr std::chrono::milliseconds stuck_after = open_bound;

NeverDestroyed<std::timed_mutex> lock_storage;
std::timed_mutex* const the_lock = lock_storage.get();
// When the holder took the lock; 0 while it is free.
std::atomic<Clock::rep> held_since{0};
bool held_for_fork = false;
// False in a child forked while another thread held the lock.
std::atomic<bool> usable{true};

bool holder_stuck() {
    const Clock::rep since = held_since.load(std::memory_order_acquire);
    return since != 0 && Clock::now() - Clock::time_point(Clock::duration(since)) > stuck_after;
}

void lock_for_fork() noexcept { held_for_fork = !holder_stuck() && the_lock->try_lock_for(fork_wait); }
void unlock_in_parent() noexcept {
    if (held_for_fork) the_lock->unlock();
}
void renew_in_child() noexcept {
    if (held_for_fork) {
        the_lock->unlock();
        return;
    }
    new (the_lock) std::timed_mutex;  // held by a thread the child does not have
    held_since.store(0, std::memory_order_relaxed);
    usable.store(false, std::memory_order_relaxed);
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

// The lock, with the time its holder took it.
class DeviceLock {
public:
    DeviceLock() : lock_(*the_lock) { held_since.store(Clock::now().time_since_epoch().count(), std::memory_order_release); }
    ~DeviceLock() { held_since.store(0, std::memory_order_release); }
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

private:
    std::lock_guard<std::timed_mutex> lock_;
};

}  // namespace

int open_device(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode) {
    if (!usable.load(std::memory_order_relaxed)) return -ENODEV;
    const DeviceLock lock;
    return snd_pcm_open(pcm, name, stream, mode);
}

void close_device_in_background(snd_pcm_t* pcm) {
    if (!pcm || !usable.load(std::memory_order_relaxed)) return;
    pthread_attr_t detached;
    if (pthread_attr_init(&detached) != 0) return;
    pthread_attr_setdetachstate(&detached, PTHREAD_CREATE_DETACHED);
    sigset_t blocked, previous;
    sigfillset(&blocked);
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    // snd_pcm_close is the thread's routine itself: int(snd_pcm_t*) called as
    // void*(void*), whose result the detached thread drops; every Linux ABI
    // passes the one pointer argument and returns the result alike.
    const auto routine = reinterpret_cast<void* (*)(void*)>(reinterpret_cast<void (*)()>(&snd_pcm_close));
    pthread_t thread;
    pthread_create(&thread, &detached, routine, pcm);
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    pthread_attr_destroy(&detached);
}

void close_device(snd_pcm_t* pcm) {
    // In an unusable child, a device is one the parent opened: the child
    // forgets it without touching it.
    if (!usable.load(std::memory_order_relaxed)) return;
    const DeviceLock lock;
    snd_pcm_close(pcm);
}

}  // namespace kelvra::platform::alsa
