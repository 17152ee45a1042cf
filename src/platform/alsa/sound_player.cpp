// The sound player: one current sound for the whole process, streamed from
// its WAV file to ALSA's "default" playback device by a background thread.
// Samples go to the device as the file stores them, whatever their width or
// encoding, and ALSA converts what the hardware lacks; compressed encodings,
// and any the device refuses, are decoded to 16-bit samples on the way.
#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "../platform.h"
#include "device.h"
#include "sample_source.h"
#include "wav_file_format.h"

namespace kelvra::platform {
namespace {

constexpr std::size_t block_frames = 1024;

class Playback {
public:
    Playback(std::FILE* file, std::unique_ptr<SampleSource> source, snd_pcm_t* pcm, bool loop)
        : file_(file), source_(std::move(source)), pcm_(pcm), loop_(loop), thread_([this] { run(); }) {}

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
                bytes += static_cast<std::size_t>(written) * source_->frame_bytes();
                frames -= static_cast<snd_pcm_uframes_t>(written);
            }
        }
        return true;
    }

    // One pass over the samples; false when the sound ended early: stopped,
    // the device failed, or a pass that should hold frames found none.
    bool play_once(std::vector<uint8_t>& block) {
        if (!source_->rewind()) return false;
        bool any = false;
        while (std::size_t got = source_->read(block.data(), block_frames)) {
            if (!write_frames(block.data(), got)) return false;
            any = true;
        }
        return any;
    }

    void run() {
        std::vector<uint8_t> block(block_frames * source_->frame_bytes());
        bool playing = true;
        if (source_->empty()) {
            if (loop_) {
                // Nothing to repeat: the silent loop lasts until it is stopped or replaced.
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stopping_; });
                playing = false;
            }
        } else {
            playing = play_once(block);
            while (playing && loop_) playing = play_once(block);
        }
        if (playing) {
            // Let the device play out what it holds; blocking, bounded by its short buffer.
            snd_pcm_nonblock(pcm_, 0);
            snd_pcm_drain(pcm_);
        } else {
            snd_pcm_drop(pcm_);
        }
        snd_pcm_close(pcm_);
        source_.reset();
        std::fclose(file_);
    }

    std::FILE* const file_;
    std::unique_ptr<SampleSource> source_;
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

// The device opened for the file's samples and the source that feeds it; the
// source is null when neither the samples as stored nor decoded can be played.
struct Route {
    snd_pcm_t* pcm = nullptr;
    std::unique_ptr<SampleSource> source;
};

Route route(std::FILE* file, const WavSamples& samples) {
    Route r;
    if (samples.stored_playable) {
        r.pcm = alsa::open_default_as(SND_PCM_STREAM_PLAYBACK, samples.device_format, samples.channels, samples.rate);
        if (r.pcm) r.source = stored_samples(file, samples);
    }
    if (!r.source) {
        if (r.pcm) snd_pcm_close(r.pcm);
        r.pcm = nullptr;
        r.source = decoded_samples(file, samples);
        if (r.source) r.pcm = alsa::open_default_as(SND_PCM_STREAM_PLAYBACK, SND_PCM_FORMAT_S16, samples.channels, samples.rate);
        if (!r.pcm) r.source.reset();
    }
    return r;
}

std::unique_ptr<Playback> start(const char* path, bool loop) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return nullptr;
    WavSamples samples;
    Route r;
    if (locate_samples(file, &samples)) r = route(file, samples);
    if (!r.source) {
        std::fclose(file);
        return nullptr;
    }
    try {
        return std::make_unique<Playback>(file, std::move(r.source), r.pcm, loop);
    } catch (...) {
        r.source.reset();
        snd_pcm_close(r.pcm);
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
    p.current = start(path, loop);
    return p.current ? 1 : 0;
}

}  // namespace kelvra::platform
