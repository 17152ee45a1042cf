#include "device_poll.h"

namespace kelvra::platform::alsa {

bool DevicePoll::watch(snd_pcm_t* pcm) {
    const int count = snd_pcm_poll_descriptors_count(pcm);
    // One place is kept for the signal.
    if (count <= 0 || count > room - 1 - fd_count_ || device_count_ == room) return false;
    if (snd_pcm_poll_descriptors(pcm, fds_ + fd_count_, static_cast<unsigned>(count)) != count) return false;
    devices_[device_count_++] = {pcm, fd_count_, count};
    fd_count_ += count;
    return true;
}

void DevicePoll::watch_signal(int fd) {
    if (fd < 0 || fd_count_ == room) return;
    signal_at_ = fd_count_;
    fds_[fd_count_++] = {fd, POLLIN, 0};
}

bool DevicePoll::sleep(int timeout_ms) {
    for (int i = 0; i < fd_count_; ++i) fds_[i].revents = 0;
    if (::poll(fds_, static_cast<nfds_t>(fd_count_), timeout_ms) < 0) return false;
    return signal_at_ >= 0 && fds_[signal_at_].revents != 0;
}

void DevicePoll::take_events() {
    for (int i = 0; i < device_count_; ++i) {
        unsigned short revents = 0;
        snd_pcm_poll_descriptors_revents(devices_[i].pcm, fds_ + devices_[i].first,
                                         static_cast<unsigned>(devices_[i].count), &revents);
    }
}

}  // namespace kelvra::platform::alsa
