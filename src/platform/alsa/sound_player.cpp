// The sound player: one current sound for the whole process, streamed from
// its WAV file to ALSA's "default" playback device by a background thread.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "device.h"
#include "../platform.h"
#include "../posix/library_thread.h"
#include "../system.h"
#include "wav_file_format.h"

namespace kelvra::platform {
namespace {

constexpr std::size_t block_frames = 1024;

class Playback {
public:
    Playback(std::FILE* file, const WavSamples& samples, snd_pcm_t* pcm, bool loop)
        : file_(file), samples_(samples), pcm_(pcm), loop_(loop),
          thread_(posix::start_library_thread([this] { run(); })) {}

    // Stops the sound and waits for the thread, which releases the device.
    ~Playback() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

private:
    bool stopping() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopping_;
    }

    // Writes every frame unless stopped first; false when stopped or the device failed.
    bool write_frames(const uint8_t* bytes, snd_pcm_uframes_t frames) {
        while (frames > 0) {
            if (stopping()) return false;
            const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, bytes, frames);
            if (written == -EAGAIN) {
                alsa::wait_ready(pcm_);
            } else if (written < 0) {
                if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return false;
            } else {
                bytes += static_cast<std::size_t>(written) * samples_.format.frame_bytes();
                frames -= static_cast<snd_pcm_uframes_t>(written);
            }
        }
        return true;
    }

    // One pass over the samples; false when the sound ended early.
    bool play_once(std::vector<uint8_t>& block) {
        const uint32_t frame_bytes = samples_.format.frame_bytes();
        if (std::fseek(file_, static_cast<long>(samples_.data_offset), SEEK_SET) != 0) return false;
        uint64_t left = samples_.data_bytes;
        while (left > 0) {
            const std::size_t want = static_cast<std::size_t>(std::min<uint64_t>(block.size(), left));
            const std::size_t got = std::fread(block.data(), 1, want, file_) / frame_bytes;
            if (got == 0 || !write_frames(block.data(), got)) return false;
            left -= got * frame_bytes;
        }
        return true;
    }

    void run() {
        std::vector<uint8_t> block(block_frames * samples_.format.frame_bytes());
        bool playing = play_once(block);
        if (loop_ && samples_.data_bytes == 0) {
            // Nothing to repeat: the silent loop lasts until it is stopped or replaced.
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_; });
            playing = false;
        }
        while (playing && loop_) playing = play_once(block);
        if (playing) {
            // Let the device play out what it holds; blocking, bounded by its short buffer.
            snd_pcm_nonblock(pcm_, 0);
            snd_pcm_drain(pcm_);
        } else {
            snd_pcm_drop(pcm_);
        }
        snd_pcm_close(pcm_);
        std::fclose(file_);
    }

    std::FILE* const file_;
    const WavSamples samples_;
    snd_pcm_t* const pcm_;
    const bool loop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once everything it uses is in place
};

// The current sound. Destroyed at unload or exit, which stops the sound
// before the code its thread runs goes away.
struct Player {
    std::mutex requests;
    std::unique_ptr<Playback> current;
};

Player& player() {
    static Player the_player;
    return the_player;
}

std::unique_ptr<Playback> start(std::FILE* file, bool loop) {
    if (!file) return nullptr;
    WavSamples samples;
    snd_pcm_t* pcm = nullptr;
    if (locate_samples(file, &samples))
        pcm = alsa::open_default(SND_PCM_STREAM_PLAYBACK, samples.format.bits, samples.format.channels,
                                 samples.format.rate);
    if (!pcm) {
        std::fclose(file);
        return nullptr;
    }
    try {
        return std::make_unique<Playback>(file, samples, pcm, loop);
    } catch (...) {
        snd_pcm_close(pcm);
        std::fclose(file);
        return nullptr;
    }
}

}  // namespace

int play_sound(const char* path, bool loop) {
    alsa::keep_quiet();
    Player& p = player();
    std::lock_guard<std::mutex> lock(p.requests);
    p.current.reset();
    if (!path) return 1;
    p.current = start(open_regular_file(path), loop);
    return p.current ? 1 : 0;
}

int play_private_sound(PrivateFolder* folder, const char* name, bool loop) {
    alsa::keep_quiet();
    Player& p = player();
    std::lock_guard<std::mutex> lock(p.requests);
    p.current.reset();
    p.current = start(open_private_file(folder, name), loop);
    return p.current ? 1 : 0;
}

}  // namespace kelvra::platform
