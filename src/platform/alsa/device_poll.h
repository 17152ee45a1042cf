#pragma once
// One poll() over the descriptors of the device a worker plays and the
// core's eventfd: the worker sleeps until the device is ready or a request
// comes, and nothing else wakes it. Fixed room, so that no wait allocates.
#include <alsa/asoundlib.h>
#include <poll.h>

namespace kelvra::platform::alsa {

class DevicePoll {
public:
    // Watches `pcm`, before the signal; false when it gives no descriptors,
    // or more than there is room for: it is then not watched.
    bool watch(snd_pcm_t* pcm);
    // Watches the descriptor a request makes readable.
    void watch_signal(int fd);

    // Sleeps until a descriptor is ready or `timeout_ms` has passed
    // (negative: no bound); true when the signal's descriptor was ready.
    bool sleep(int timeout_ms);
    // After the sleep: lets the device take what poll() found, as ALSA asks;
    // a plugin's descriptor may stay ready until then. A device call.
    void take_events();

private:
    static constexpr int room = 9;  // a device's few descriptors and the signal
    pollfd fds_[room];
    snd_pcm_t* pcm_ = nullptr;
    int pcm_fds_ = 0, fd_count_ = 0;
    int signal_at_ = -1;
};

}  // namespace kelvra::platform::alsa
