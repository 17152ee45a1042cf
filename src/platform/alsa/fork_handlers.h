#pragma once
// What each part of the layer does around a fork(). The handlers are
// installed once, when the library is loaded (never lazily: a child forked
// while another thread ran a first-use initializer would inherit it half
// done), in one order: a lock that is held across calls into another part
// is taken first. Each part's child handler leaves the child with none of
// the parent's threads, devices or requests.
// Handlers are noexcept and allocate nothing: a fork may come at any moment,
// and nothing may unwind through it.
namespace kelvra::platform::alsa {

struct ForkHandlers {
    void (*lock_for_fork)();
    void (*unlock_in_parent)();
    void (*renew_in_child)();
};

ForkHandlers player_fork_handlers();
ForkHandlers capture_fork_handlers();

}  // namespace kelvra::platform::alsa
