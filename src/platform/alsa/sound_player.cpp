// The sound player: one current sound for the whole process, streamed from
// its WAV file to ALSA's "default" playback device by a background thread.
// A request never waits long for the sound it replaces: that sound is told to
// stop and given a moment to let its device go, and a device that stalls
// holds up its own thread, not the caller. Samples go to the device as the
// file stores them, whatever their width or encoding, and ALSA converts what
// the hardware lacks; compressed encodings, and any the device refuses, are
// decoded to 16-bit samples on the way.
#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "../platform.h"
#include "../posix/library_thread.h"
#include "../system.h"
#include "device.h"
#include "sample_source.h"
#include "wav_file_format.h"

namespace kelvra::platform {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr std::size_t block_frames = 1024;
// How long a request waits for the sound it stopped to let its device go;
// a healthy device takes a few milliseconds.
constexpr milliseconds release_wait{50};
// A once-played sound is waited out in steps this short, so a stop is seen
// at once, and given up on this long after the device should have finished.
constexpr milliseconds play_out_step{10};
constexpr milliseconds play_out_margin{500};
// A sound server may keep back the last frames of a stream until it is
// drained, reporting a few frames held that never move. A device still
// holding frames once the last is written is given a twentieth of a second
// of silence after them, so that what is kept back is silence; the sound is
// out when the frames left are silence and have not moved for a few steps.
constexpr int stuck_steps = 3;
constexpr uint32_t padding_per_second = 20;

class Playback {
public:
    Playback(std::FILE* file, std::unique_ptr<SampleSource> source, snd_pcm_t* pcm, snd_pcm_format_t format,
             uint32_t rate, bool loop)
        : file_(file), source_(std::move(source)), pcm_(pcm), format_(format), rate_(rate), loop_(loop),
          thread_(posix::start_library_thread([this] { run(); })) {}

    // Stops the sound and waits for the thread, which releases the device.
    ~Playback() {
        stop();
        thread_.join();
    }
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // Tells the thread to end the sound; returns at once.
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
    }

    // Whether the thread has let go of the device, waiting up to `bound` for it.
    bool released(milliseconds bound = milliseconds(0)) {
        std::unique_lock<std::mutex> lock(mutex_);
        return wake_.wait_for(lock, bound, [this] { return released_; });
    }

private:
    // The lock guards only the flags: the thread never holds it in a device call.
    bool stopped_within(milliseconds bound) {
        std::unique_lock<std::mutex> lock(mutex_);
        return wake_.wait_for(lock, bound, [this] { return stopping_; });
    }
    bool stopping() { return stopped_within(milliseconds(0)); }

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

    // Hands the device every frame; true when a once-played sound got to its end.
    bool play() {
        block_.resize(block_frames * source_->frame_bytes());
        if (source_->empty()) {
            // Nothing to repeat: the silent loop lasts until it is stopped or
            // replaced; a silent sound played once has ended.
            if (!loop_) return true;
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_; });
            return false;
        }
        bool playing = play_once(block_);
        while (playing && loop_) playing = play_once(block_);
        return playing;
    }

    // Lets the device play out what it holds. No blocking drain: a drain
    // cannot be interrupted, and some devices hold it for seconds past a short
    // sound. A device that stops moving is given up on at the deadline.
    void play_out() {
        // A sound shorter than the start threshold has not started the device yet.
        if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) return;
        snd_pcm_sframes_t held = 0;
        if (snd_pcm_delay(pcm_, &held) < 0 || held <= 0) return;
        const auto deadline =
            Clock::now() + milliseconds(int64_t{held} * 1000 / rate_) + play_out_margin;
        const auto padding = static_cast<snd_pcm_sframes_t>(pad_with_silence(deadline));
        const auto end = deadline + milliseconds(int64_t{padding} * 1000 / rate_);
        int unmoved = 0;
        while (held > 0 && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && Clock::now() < end) {
            const snd_pcm_sframes_t before = held;
            if (stopped_within(play_out_step) || snd_pcm_delay(pcm_, &held) < 0) return;
            unmoved = held == before ? unmoved + 1 : 0;
            // Frames that no longer move, and are silence: the sound is out.
            if (unmoved >= stuck_steps && held <= padding) return;
        }
    }

    // Writes the padding as the device makes room for it, until `deadline`
    // or a stop; how many frames of it the device took.
    snd_pcm_uframes_t pad_with_silence(Clock::time_point deadline) {
        const uint32_t frame_bytes = source_->frame_bytes();
        const int sample_bytes = snd_pcm_format_physical_width(format_) / 8;
        if (block_.empty() || sample_bytes <= 0 ||
            snd_pcm_format_set_silence(format_, block_.data(), static_cast<unsigned>(block_.size() / sample_bytes)) < 0)
            return 0;
        snd_pcm_uframes_t left = rate_ / padding_per_second, written = 0;
        while (left > 0 && !stopping()) {
            const snd_pcm_uframes_t want = std::min<snd_pcm_uframes_t>(left, block_.size() / frame_bytes);
            const snd_pcm_sframes_t took = snd_pcm_writei(pcm_, block_.data(), want);
            if (took == -EAGAIN && Clock::now() < deadline) {
                alsa::wait_ready(pcm_);
                continue;
            }
            if (took <= 0) break;
            written += static_cast<snd_pcm_uframes_t>(took);
            left -= static_cast<snd_pcm_uframes_t>(took);
        }
        return written;
    }

    void run() {
        bool ended = false;
        try {
            ended = play();
        } catch (...) {
            // No memory for the block: the sound ends here.
        }
        if (ended) play_out();
        snd_pcm_drop(pcm_);
        snd_pcm_close(pcm_);
        source_.reset();
        std::fclose(file_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            released_ = true;
        }
        wake_.notify_all();
    }

    std::FILE* const file_;
    std::unique_ptr<SampleSource> source_;
    snd_pcm_t* const pcm_;
    const snd_pcm_format_t format_;
    const uint32_t rate_;
    std::vector<uint8_t> block_;  // the frames on their way to the device
    const bool loop_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    bool released_ = false;
    std::thread thread_;  // last: starts once everything it uses is in place
};

using Sound = std::shared_ptr<Playback>;

// The current sound, and the sounds told to stop whose threads may still be
// letting their devices go. Destroyed at unload or exit, which stops every
// sound before the code their threads run goes away.
struct Player {
    std::mutex requests;  // held only briefly, never across a device call or a wait
    Sound current;
    std::vector<Sound> ending;

    // Tells the current sound to stop and moves it to the ending ones.
    Sound retire_current() {
        Sound stopped = std::move(current);
        if (!stopped) return nullptr;
        stopped->stop();
        try {
            ending.push_back(stopped);
        } catch (...) {
            // Out of memory: the caller, holding the last reference, waits for its thread.
        }
        return stopped;
    }

    // Joins the threads that are done; their joins return at once.
    void drop_released() {
        ending.erase(std::remove_if(ending.begin(), ending.end(), [](const Sound& s) { return s->released(); }),
                     ending.end());
    }
};

Player& player();

// fork() copies the player but none of its threads. The request lock is held
// across the fork so that the child never inherits it taken, and the child
// forgets the parent's sounds without touching them: their threads are not
// there to end, and their devices are the parent's. What it forgets is kept
// reachable, never destroyed.
std::vector<Sound>* inherited_sounds = nullptr;

void lock_for_fork() { player().requests.lock(); }
void unlock_in_parent() { player().requests.unlock(); }
void forget_in_child() {
    Player& p = player();
    bool kept = true;
    try {
        if (p.current || !p.ending.empty()) {
            if (!inherited_sounds) inherited_sounds = new std::vector<Sound>;
            if (p.current) inherited_sounds->push_back(std::move(p.current));
            for (Sound& s : p.ending) inherited_sounds->push_back(std::move(s));
        }
    } catch (...) {
        kept = false;
    }
    if (kept) {
        p.ending.clear();  // only emptied references are left in it
    } else {
        // No memory to keep them in: they are left where they are, never destroyed.
        new (&p.current) Sound();
        new (&p.ending) std::vector<Sound>();
    }
    p.requests.unlock();
}

Player& player() {
    static Player the_player;
    static const int fork_safe = pthread_atfork(lock_for_fork, unlock_in_parent, forget_in_child);
    (void)fork_safe;
    return the_player;
}

// The device opened for the file's samples and the source that feeds it; the
// source is null when neither the samples as stored nor decoded can be played.
struct Route {
    snd_pcm_t* pcm = nullptr;
    snd_pcm_format_t format = SND_PCM_FORMAT_UNKNOWN;
    std::unique_ptr<SampleSource> source;
};

Route route(std::FILE* file, const WavSamples& samples) {
    Route r;
    if (samples.stored_playable) {
        r.pcm = alsa::open_default_as(SND_PCM_STREAM_PLAYBACK, samples.device_format, samples.channels, samples.rate);
        if (r.pcm) r.source = stored_samples(file, samples);
        r.format = samples.device_format;
    }
    if (!r.source) {
        if (r.pcm) snd_pcm_close(r.pcm);
        r.pcm = nullptr;
        r.source = decoded_samples(file, samples);
        r.format = SND_PCM_FORMAT_S16;
        if (r.source) r.pcm = alsa::open_default_as(SND_PCM_STREAM_PLAYBACK, r.format, samples.channels, samples.rate);
        if (!r.pcm) r.source.reset();
    }
    return r;
}

Sound start(std::FILE* file, bool loop) {
    if (!file) return nullptr;
    WavSamples samples;
    Route r;
    if (locate_samples(file, &samples)) r = route(file, samples);
    if (!r.source) {
        std::fclose(file);
        return nullptr;
    }
    try {
        return std::make_shared<Playback>(file, std::move(r.source), r.pcm, r.format, samples.rate, loop);
    } catch (...) {
        r.source.reset();
        snd_pcm_close(r.pcm);
        std::fclose(file);
        return nullptr;
    }
}

// Stops the current sound, waiting a moment for it to let its device go.
void stop_current() {
    Player& p = player();
    Sound stopped;
    {
        std::lock_guard<std::mutex> lock(p.requests);
        stopped = p.retire_current();
        p.drop_released();
    }
    if (stopped) stopped->released(release_wait);
}

// Makes the sound playing `file` the current one. Non-zero when it started.
int start_current(std::FILE* file, bool loop) {
    Sound started = start(file, loop);
    const int accepted = started ? 1 : 0;
    Player& p = player();
    Sound replaced;  // released after the lock
    std::lock_guard<std::mutex> lock(p.requests);
    // A sound another request started meanwhile is replaced in its turn.
    replaced = p.retire_current();
    p.drop_released();
    p.current = std::move(started);
    return accepted;
}

}  // namespace

int play_sound(const char* path, bool loop) {
    alsa::keep_quiet();
    stop_current();
    return path ? start_current(open_regular_file(path), loop) : 1;
}

int play_private_sound(PrivateFolder* folder, const char* name, bool loop) {
    alsa::keep_quiet();
    stop_current();
    return start_current(open_private_file(folder, name), loop);
}

}  // namespace kelvra::platform
