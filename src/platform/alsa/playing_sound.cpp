// Samples go to the device as the file stores them, whatever their width or
// encoding, and ALSA converts what the hardware lacks; compressed encodings,
// and any the device refuses, are decoded to 16-bit samples on the way.
#include "playing_sound.h"

#include <algorithm>
#include <cerrno>

#include "device.h"
#include "device_lock.h"
#include "wav_file_format.h"

namespace kelvra::platform::alsa {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds no_bound{-1};
// A once-played sound is given up on this long after the device should have
// finished.
constexpr milliseconds play_out_margin{500};
// A sound server may keep back the last frames of a stream until it is
// drained, reporting a few frames held that never move. A device still
// holding frames once the last is written is given a twentieth of a second
// of silence after them, so that what is kept back is silence; the sound is
// out when the frames left are silence and have not moved for a few steps.
constexpr int stuck_steps = 3;
constexpr uint32_t padding_per_second = 20;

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
        r.pcm = open_default_as(SND_PCM_STREAM_PLAYBACK, samples.device_format, samples.channels, samples.rate);
        if (r.pcm) r.source = stored_samples(file, samples);
        r.format = samples.device_format;
    }
    if (!r.source) {
        if (r.pcm) close_device(r.pcm);
        r.pcm = nullptr;
        r.source = decoded_samples(file, samples);
        r.format = SND_PCM_FORMAT_S16;
        if (r.source) r.pcm = open_default_as(SND_PCM_STREAM_PLAYBACK, r.format, samples.channels, samples.rate);
        if (!r.pcm) r.source.reset();
    }
    return r;
}

}  // namespace

std::unique_ptr<PlayingSound> PlayingSound::open(std::FILE* file, bool loop) {
    if (!file) return nullptr;
    WavSamples samples;
    Route r;
    try {
        if (locate_samples(file, &samples)) r = route(file, samples);
        if (r.source) return std::make_unique<PlayingSound>(file, std::move(r.source), r.pcm, r.format, samples.rate, loop);
    } catch (...) {
        // No memory for the sound: it does not start.
    }
    r.source.reset();
    if (r.pcm) close_device(r.pcm);
    std::fclose(file);
    return nullptr;
}

PlayingSound::PlayingSound(std::FILE* file, std::unique_ptr<SampleSource> source, snd_pcm_t* pcm,
                           snd_pcm_format_t format, uint32_t rate, bool loop)
    : file_(file), source_(std::move(source)), pcm_(pcm), format_(format), rate_(rate), loop_(loop) {}

PlayingSound::~PlayingSound() {
    if (pcm_) {
        snd_pcm_drop(pcm_);
        close_device(pcm_);
    }
    source_.reset();
    std::fclose(file_);
}

void PlayingSound::let_go_in_background() {
    close_device_in_background(pcm_);
    pcm_ = nullptr;
}

bool PlayingSound::play(Interruption& interruption) {
    interruption_ = &interruption;
    bool ended = false;
    try {
        ended = play_all();
    } catch (...) {
        // No memory for the block: the sound ends here.
        ended = true;
    }
    if (ended && !block_.empty()) play_out();
    return !interruption.now();
}

// Writes every frame unless interrupted first; false when interrupted or the device failed.
bool PlayingSound::write_frames(const uint8_t* bytes, snd_pcm_uframes_t frames) {
    while (frames > 0) {
        if (interruption_->now()) return false;
        const snd_pcm_sframes_t written = snd_pcm_writei(pcm_, bytes, frames);
        if (written == -EAGAIN) {
            // A server may grant less room than the start threshold asks
            // for: a device full before it started is started here.
            if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) return false;
            if (interruption_->wait(pcm_, no_bound)) return false;
        } else if (written < 0) {
            if (snd_pcm_recover(pcm_, static_cast<int>(written), 1) < 0) return false;
        } else {
            bytes += static_cast<std::size_t>(written) * source_->frame_bytes();
            frames -= static_cast<snd_pcm_uframes_t>(written);
        }
    }
    return true;
}

// One pass over the samples; false when the sound ended early: interrupted,
// the device failed, or a pass that should hold frames found none.
bool PlayingSound::play_once() {
    if (!source_->rewind()) return false;
    bool any = false;
    while (std::size_t got = source_->read(block_.data(), block_.size() / source_->frame_bytes())) {
        if (!write_frames(block_.data(), got)) return false;
        any = true;
    }
    return any;
}

// True when a once-played sound got to its end.
bool PlayingSound::play_all() {
    // A period a block: the device takes one whole each time it wakes the worker.
    snd_pcm_uframes_t buffer = 0, period = 0;
    if (snd_pcm_get_params(pcm_, &buffer, &period) < 0 || period == 0) period = 1024;
    block_.resize(period * source_->frame_bytes());
    if (source_->empty()) {
        // Nothing to repeat: the silent loop lasts until it is stopped or
        // replaced; a silent sound played once has ended.
        if (!loop_) return true;
        while (!interruption_->wait(nullptr, no_bound)) {
        }
        return false;
    }
    bool playing = play_once();
    while (playing && loop_) playing = play_once();
    return playing;
}

// Lets the device play out what it holds. No blocking drain: a drain cannot
// be interrupted, and some devices hold it for seconds past a short sound. A
// device that stops moving is given up on at the deadline.
void PlayingSound::play_out() {
    // A sound shorter than the start threshold has not started the device yet.
    if (snd_pcm_state(pcm_) == SND_PCM_STATE_PREPARED && snd_pcm_start(pcm_) < 0) return;
    snd_pcm_sframes_t held = 0;
    if (snd_pcm_delay(pcm_, &held) < 0 || held <= 0) return;
    const auto deadline = Clock::now() + milliseconds(int64_t{held} * 1000 / rate_) + play_out_margin;
    const auto padding = static_cast<snd_pcm_sframes_t>(pad_with_silence(deadline));
    const auto end = deadline + milliseconds(int64_t{padding} * 1000 / rate_);
    int unmoved = 0;
    while (held > 0 && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && Clock::now() < end) {
        const snd_pcm_sframes_t before = held;
        // Asleep until the frames held should have played: no wake-up before.
        const auto left = std::chrono::duration_cast<milliseconds>(end - Clock::now());
        const milliseconds sleep = std::min(milliseconds(int64_t{held} * 1000 / rate_ + 1), left);
        if (interruption_->wait(nullptr, std::max(sleep, milliseconds(1))) || snd_pcm_delay(pcm_, &held) < 0) return;
        unmoved = held == before ? unmoved + 1 : 0;
        // Frames that no longer move, and are silence: the sound is out.
        if (unmoved >= stuck_steps && held <= padding) return;
    }
}

// Writes the padding as the device makes room for it, until `deadline` or a
// request; how many frames of it the device took.
snd_pcm_uframes_t PlayingSound::pad_with_silence(Clock::time_point deadline) {
    const uint32_t frame_bytes = source_->frame_bytes();
    const int sample_bytes = snd_pcm_format_physical_width(format_) / 8;
    if (sample_bytes <= 0 ||
        snd_pcm_format_set_silence(format_, block_.data(), static_cast<unsigned>(block_.size() / sample_bytes)) < 0)
        return 0;
    snd_pcm_uframes_t left = rate_ / padding_per_second, written = 0;
    while (left > 0 && !interruption_->now()) {
        const snd_pcm_uframes_t want = std::min<snd_pcm_uframes_t>(left, block_.size() / frame_bytes);
        const snd_pcm_sframes_t took = snd_pcm_writei(pcm_, block_.data(), want);
        if (took == -EAGAIN && Clock::now() < deadline) {
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
            if (interruption_->wait(pcm_, std::max(left, milliseconds(1)))) break;
            continue;
        }
        if (took <= 0) break;
        written += static_cast<snd_pcm_uframes_t>(took);
        left -= static_cast<snd_pcm_uframes_t>(took);
    }
    return written;
}

}  // namespace kelvra::platform::alsa
