#pragma once
// One sound on its open playback device, played by the worker that owns both:
// nothing here starts a thread or waits for one.
#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "sample_source.h"

namespace kelvra::platform::alsa {

// What the worker asks of the player between device calls: whether a request
// is waiting, which ends the sound early.
class Interruption {
public:
    virtual ~Interruption() = default;
    // True when a request is waiting; takes no lock.
    virtual bool now() = 0;
    // Sleeps until `pcm` is ready for frames (null: only the bound), a
    // request comes, or `bound` has passed (negative: no bound); true when a
    // request is waiting.
    virtual bool wait(snd_pcm_t* pcm, std::chrono::milliseconds bound) = 0;
};

class PlayingSound {
public:
    // Takes `file` and opens the device for its samples, as stored or decoded.
    // Null, with the file closed, when neither can be played.
    static std::unique_ptr<PlayingSound> open(std::FILE* file, bool loop);

    PlayingSound(std::FILE* file, std::unique_ptr<SampleSource> source, snd_pcm_t* pcm, snd_pcm_format_t format,
                 uint32_t rate, bool loop);
    // Drops what the device holds and lets it go.
    ~PlayingSound();
    // At exit: hands the device to a thread that drops and closes
    // it outside the library's code; the sound stops there.
    void let_go_in_background();
    PlayingSound(const PlayingSound&) = delete;
    PlayingSound& operator=(const PlayingSound&) = delete;

    // Hands the device every frame, pass after pass for a loop, and lets a
    // once-played sound play out. Returns when the sound has ended (true) or a
    // request came first (false).
    bool play(Interruption& interruption);

private:
    bool write_frames(const uint8_t* bytes, snd_pcm_uframes_t frames);
    bool play_once();
    bool play_all();
    void play_out();
    snd_pcm_uframes_t pad_with_silence(std::chrono::steady_clock::time_point deadline);

    std::FILE* const file_;
    std::unique_ptr<SampleSource> source_;
    snd_pcm_t* pcm_;
    const snd_pcm_format_t format_;
    const uint32_t rate_;
    const bool loop_;
    std::vector<uint8_t> block_;  // the frames on their way to the device
    Interruption* interruption_ = nullptr;
};

}  // namespace kelvra::platform::alsa
