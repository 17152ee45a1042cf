#pragma once
// Every device open and close the layer makes happens under one lock, which
// the fork handlers take too: ALSA and its plugins hold locks of their own
// while they open or close a device (the configuration's, a plugin's), and a
// child forked meanwhile would inherit them taken and hang in its first open.
#include <alsa/asoundlib.h>

#include <cstdint>

namespace kelvra::platform::alsa {

// snd_pcm_open under the lock.
int open_device(snd_pcm_t** pcm, const char* name, snd_pcm_stream_t stream, int mode);

// snd_pcm_close under the lock.
void close_device(snd_pcm_t* pcm);

// At exit: snd_pcm_close, which drops what the device holds first, on a
// detached thread that runs ALSA's code alone, so that it may block (a frozen
// server) or wait for the loader (the PipeWire plugin unloads modules as it
// closes) while the process ends. Not under the lock: nothing of the library
// may run on that thread.
void close_device_in_background(snd_pcm_t* pcm);

}  // namespace kelvra::platform::alsa
