// An ALSA device for tests that behaves in time as a sound card does, where
// the file and null devices take every frame at once:
// - frames move at the stream's rate, so a device holds what it was given
//   until the clock has played it, and drops what it still holds at a stop;
// - one opener at a time: a second open fails with -EBUSY while the first
//   is open, as a card that cannot mix does;
// - what playback got through is appended to a file of raw samples; capture
//   delivers the raw samples of another file, then silence;
// - capture can be suspended once after a number of frames, and coming back
//   either running (as a card that restores its state does) or prepared;
// - an open and a start can be made to answer late, as a card or a server
//   that is slow to wake does.
// Loaded through an asoundrc naming it (see support/clocked_device.h).
// Sixteen-bit little-endian interleaved samples only.
#include <alsa/asoundlib.h>
#include <alsa/pcm_external.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting caller is woken to look at the clock again.
constexpr long tick_ns = 2000000;

struct Settings {
    std::string played, captured, lock;
    long suspend_after = 0;  // capture frames before the one suspend; 0: none
    bool resumes_running = true;
    long open_delay_ms = 0, start_delay_ms = 0, close_delay_ms = 0;
    long stall_after = 0;  // playback frames before the clock stops for good; 0: never
};

void sleep_ms(long ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

struct ClockedDevice {
    snd_pcm_ioplug_t io{};
    Settings settings;
    int lock_fd = -1, played_fd = -1, timer_fd = -1;
    std::vector<char> input;   // capture: the bytes delivered in turn
    std::size_t read_at = 0;   // capture: the next byte of them
    std::vector<char> held;    // playback: the ring of frames given, by position
    snd_pcm_uframes_t position = 0;  // frames the clock has moved since the prepare
    uint64_t frames_moved = 0;       // since the open, for the suspend
    bool suspended_once = false;
    bool running = false;
    Clock::time_point since;    // when the clock was last set going
    snd_pcm_uframes_t counted = 0;  // frames moved since then

    std::size_t frame_bytes() const { return 2u * io.channels; }

    void restart_clock() {
        since = Clock::now();
        counted = 0;
    }

    // Moves the position as far as the clock says, no further than the
    // frames given (playback) or the room left (capture). A device that had
    // nothing to move banks no time: it plays on from when it gets frames.
    void advance() {
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - since).count();
        const auto due = static_cast<snd_pcm_uframes_t>(static_cast<unsigned __int128>(elapsed) * io.rate / 1000000000u);
        const snd_pcm_uframes_t step = due - counted;
        snd_pcm_uframes_t limit =
            io.stream == SND_PCM_STREAM_PLAYBACK ? io.appl_ptr - position : io.buffer_size - (position - io.appl_ptr);
        // A stalled device holds what it was given and plays none of it.
        if (io.stream == SND_PCM_STREAM_PLAYBACK && settings.stall_after > 0) {
            const auto stall = static_cast<uint64_t>(settings.stall_after);
            limit = std::min<snd_pcm_uframes_t>(limit, frames_moved < stall ? stall - frames_moved : 0);
        }
        const snd_pcm_uframes_t moved = std::min(step, limit);
        if (io.stream == SND_PCM_STREAM_PLAYBACK) write_played(moved);
        position += moved;
        frames_moved += moved;
        if (moved < step) {
            restart_clock();
        } else {
            counted += moved;
        }
        if (io.stream == SND_PCM_STREAM_CAPTURE && settings.suspend_after > 0 && !suspended_once &&
            frames_moved >= static_cast<uint64_t>(settings.suspend_after)) {
            suspended_once = true;
            running = false;
            snd_pcm_ioplug_set_state(&io, SND_PCM_STATE_SUSPENDED);
        }
    }

    // Appends the next `frames` held frames, the ones the clock just played.
    void write_played(snd_pcm_uframes_t frames) {
        const std::size_t ring = held.size(), bytes = frames * frame_bytes();
        std::size_t at = (position % io.buffer_size) * frame_bytes();
        for (std::size_t done = 0; done < bytes;) {
            const std::size_t part = std::min(bytes - done, ring - at);
            if (played_fd >= 0 && ::write(played_fd, held.data() + at, part) != static_cast<ssize_t>(part)) return;
            done += part;
            at = (at + part) % ring;
        }
    }
};

ClockedDevice* device(snd_pcm_ioplug_t* io) { return static_cast<ClockedDevice*>(io->private_data); }

int start(snd_pcm_ioplug_t* io) {
    sleep_ms(device(io)->settings.start_delay_ms);
    device(io)->running = true;
    device(io)->restart_clock();
    return 0;
}

int stop(snd_pcm_ioplug_t* io) {
    device(io)->running = false;
    return 0;
}

snd_pcm_sframes_t pointer(snd_pcm_ioplug_t* io) {
    ClockedDevice* d = device(io);
    if (d->running && (io->state == SND_PCM_STATE_RUNNING || io->state == SND_PCM_STATE_DRAINING)) d->advance();
    return static_cast<snd_pcm_sframes_t>(d->position);
}

snd_pcm_sframes_t transfer(snd_pcm_ioplug_t* io, const snd_pcm_channel_area_t* areas, snd_pcm_uframes_t offset,
                           snd_pcm_uframes_t size) {
    ClockedDevice* d = device(io);
    char* frames = static_cast<char*>(snd_pcm_channel_area_addr(&areas[0], offset));
    const std::size_t bytes = size * d->frame_bytes();
    if (io->stream == SND_PCM_STREAM_PLAYBACK) {
        const std::size_t ring = d->held.size();
        std::size_t at = (io->appl_ptr % io->buffer_size) * d->frame_bytes();
        for (std::size_t done = 0; done < bytes;) {
            const std::size_t part = std::min(bytes - done, ring - at);
            std::memcpy(d->held.data() + at, frames + done, part);
            done += part;
            at = (at + part) % ring;
        }
    } else {
        const std::size_t real = std::min(bytes, d->input.size() - std::min(d->read_at, d->input.size()));
        // Past the end of the input (or with none), only silence follows.
        if (real > 0) std::memcpy(frames, d->input.data() + d->read_at, real);
        std::memset(frames + real, 0, bytes - real);
        d->read_at += bytes;
    }
    return static_cast<snd_pcm_sframes_t>(size);
}

int hw_params(snd_pcm_ioplug_t* io, snd_pcm_hw_params_t*) {
    ClockedDevice* d = device(io);
    try {
        d->held.assign(io->buffer_size * d->frame_bytes(), 0);
    } catch (...) {
        return -ENOMEM;
    }
    return 0;
}

int prepare(snd_pcm_ioplug_t* io) {
    device(io)->position = 0;
    device(io)->running = false;
    return 0;
}

int resume(snd_pcm_ioplug_t* io) {
    ClockedDevice* d = device(io);
    if (io->state != SND_PCM_STATE_SUSPENDED) return 0;
    if (d->settings.resumes_running) {
        d->running = true;
        d->restart_clock();
        snd_pcm_ioplug_set_state(io, SND_PCM_STATE_RUNNING);
    } else {
        snd_pcm_ioplug_set_state(io, SND_PCM_STATE_PREPARED);
    }
    return 0;
}

// Each tick wakes the caller; a suspended stream reports an error, as a
// card's poll does, so that a wait returns the suspend.
int poll_revents(snd_pcm_ioplug_t* io, struct pollfd* pfds, unsigned int nfds, unsigned short* revents) {
    ClockedDevice* d = device(io);
    *revents = 0;
    if (nfds < 1 || !(pfds[0].revents & POLLIN)) return 0;
    uint64_t ticks = 0;
    if (::read(d->timer_fd, &ticks, sizeof ticks) < 0 && errno != EAGAIN) return -errno;
    if (io->state == SND_PCM_STATE_SUSPENDED || io->state == SND_PCM_STATE_XRUN) {
        *revents = POLLERR;
    } else {
        *revents = io->stream == SND_PCM_STREAM_PLAYBACK ? POLLOUT : POLLIN;
    }
    return 0;
}

void release(ClockedDevice* d) {
    for (int fd : {d->timer_fd, d->played_fd, d->lock_fd})
        if (fd >= 0) ::close(fd);
    delete d;
}

int close_device(snd_pcm_ioplug_t* io) {
    sleep_ms(device(io)->settings.close_delay_ms);
    release(device(io));
    return 0;
}

const snd_pcm_ioplug_callback_t callbacks = [] {
    snd_pcm_ioplug_callback_t c{};
    c.start = start;
    c.stop = stop;
    c.pointer = pointer;
    c.transfer = transfer;
    c.close = close_device;
    c.hw_params = hw_params;
    c.prepare = prepare;
    c.resume = resume;
    c.poll_revents = poll_revents;
    return c;
}();

int read_settings(snd_config_t* conf, Settings* s) {
    snd_config_iterator_t i, next;
    snd_config_for_each(i, next, conf) {
        snd_config_t* entry = snd_config_iterator_entry(i);
        const char* key = nullptr;
        if (snd_config_get_id(entry, &key) < 0) continue;
        const std::string k = key;
        const char* text = nullptr;
        long number = 0;
        if (k == "comment" || k == "type" || k == "hint") continue;
        if ((k == "played" || k == "captured" || k == "lock" || k == "resume") &&
            snd_config_get_string(entry, &text) >= 0) {
            if (k == "played") s->played = text;
            if (k == "captured") s->captured = text;
            if (k == "lock") s->lock = text;
            if (k == "resume") s->resumes_running = std::string(text) == "running";
        } else if (k == "suspend_after" && snd_config_get_integer(entry, &number) >= 0) {
            s->suspend_after = number;
        } else if (k == "open_delay_ms" && snd_config_get_integer(entry, &number) >= 0) {
            s->open_delay_ms = number;
        } else if (k == "start_delay_ms" && snd_config_get_integer(entry, &number) >= 0) {
            s->start_delay_ms = number;
        } else if (k == "close_delay_ms" && snd_config_get_integer(entry, &number) >= 0) {
            s->close_delay_ms = number;
        } else if (k == "stall_after" && snd_config_get_integer(entry, &number) >= 0) {
            s->stall_after = number;
        } else {
            return -EINVAL;
        }
    }
    return 0;
}

// Takes the device for this opener, or says it is taken.
int take_lock(ClockedDevice* d) {
    if (d->settings.lock.empty()) return 0;
    d->lock_fd = ::open(d->settings.lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (d->lock_fd < 0) return -errno;
    return ::flock(d->lock_fd, LOCK_EX | LOCK_NB) == 0 ? 0 : -EBUSY;
}

int open_files(ClockedDevice* d, snd_pcm_stream_t stream) {
    if (stream == SND_PCM_STREAM_PLAYBACK && !d->settings.played.empty()) {
        d->played_fd = ::open(d->settings.played.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (d->played_fd < 0) return -errno;
    }
    if (stream == SND_PCM_STREAM_CAPTURE && !d->settings.captured.empty()) {
        std::ifstream in(d->settings.captured, std::ios::binary);
        d->input.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    d->timer_fd = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (d->timer_fd < 0) return -errno;
    const itimerspec every_tick{{0, tick_ns}, {0, tick_ns}};
    return ::timerfd_settime(d->timer_fd, 0, &every_tick, nullptr) == 0 ? 0 : -errno;
}

int set_constraints(snd_pcm_ioplug_t* io) {
    static const unsigned int access[] = {SND_PCM_ACCESS_RW_INTERLEAVED};
    static const unsigned int formats[] = {SND_PCM_FORMAT_S16_LE};
    int err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_ACCESS, 1, access);
    if (err >= 0) err = snd_pcm_ioplug_set_param_list(io, SND_PCM_IOPLUG_HW_FORMAT, 1, formats);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_CHANNELS, 1, 2);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_RATE, 4000, 192000);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIOD_BYTES, 64, 1 << 20);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_BUFFER_BYTES, 256, 1 << 22);
    if (err >= 0) err = snd_pcm_ioplug_set_param_minmax(io, SND_PCM_IOPLUG_HW_PERIODS, 2, 1024);
    return err;
}

}  // namespace

extern "C" {

SND_PCM_PLUGIN_DEFINE_FUNC(kelvra_clocked) {
    (void)root;
    ClockedDevice* d = new (std::nothrow) ClockedDevice;
    if (!d) return -ENOMEM;
    int err = read_settings(conf, &d->settings);
    if (err >= 0) sleep_ms(d->settings.open_delay_ms);
    if (err >= 0) err = take_lock(d);
    if (err >= 0) err = open_files(d, stream);
    if (err < 0) {
        release(d);
        return err;
    }
    d->io.version = SND_PCM_IOPLUG_VERSION;
    d->io.name = "clocked test device";
    d->io.callback = &callbacks;
    d->io.private_data = d;
    d->io.poll_fd = d->timer_fd;
    d->io.poll_events = POLLIN;
    d->io.mmap_rw = 0;
    // The position is counted from the prepare and never wraps in a test.
    d->io.flags = SND_PCM_IOPLUG_FLAG_BOUNDARY_WA;
    err = snd_pcm_ioplug_create(&d->io, name, stream, mode);
    if (err < 0) {
        release(d);
        return err;
    }
    err = set_constraints(&d->io);
    if (err < 0) {
        snd_pcm_ioplug_delete(&d->io);  // closes, which releases the device
        return err;
    }
    *pcmp = d->io.pcm;
    return 0;
}

SND_PCM_PLUGIN_SYMBOL(kelvra_clocked)

}  // extern "C"
