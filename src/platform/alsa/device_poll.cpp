/*
 * Keeps the device's descriptors at the front of one array and the signal's after them, so one
 * poll() covers both and ALSA gets back only its own.
 */
#include "device_poll.h"

namespace kelvra::platform::alsa {

bool DevicePoll::watch(snd_pcm_t* pcm) {
    const int count = snd_pcm_poll_descriptors_count(pcm);
    // One place is kept for the signal.
    if (pcm_ || count <= 0 || count > room - 1) return false;
    if (snd_pcm_poll_descriptors(pcm, fds_, static_cast<unsigned>(count)) != count) return false;
    pcm_ = pcm;
    pcm_fds_ = fd_count_ = count;
    return true;
}

void DevicePoll::watch_signal(int fd) {
    if (fd < 0 || fd_count_ == room) return;
    // After a device with two descriptors, the signal takes index 2 and fd_count_ becomes 3.
    signal_at_ = fd_count_;
    fds_[fd_count_++] = {fd, POLLIN, 0};
}

bool DevicePoll::sleep(int timeout_ms) {
    // A poll() that fails, as on EINTR, may write no revents; cleared here, none are left over for
    // take_events().
    for (int i = 0; i < fd_count_; ++i) fds_[i].revents = 0;
    if (::poll(fds_, static_cast<nfds_t>(fd_count_), timeout_ms) < 0) return false;
    return signal_at_ >= 0 && fds_[signal_at_].revents != 0;
}

void DevicePoll::take_events() {
    if (!pcm_) return;
    unsigned short revents = 0;
    snd_pcm_poll_descriptors_revents(pcm_, fds_, static_cast<unsigned>(pcm_fds_), &revents);
}

}  // namespace kelvra::platform::alsa
