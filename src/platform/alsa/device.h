#pragma once
// Opening ALSA's "default" device, with ALSA kept silent: the library prints nothing.
#include <alsa/asoundlib.h>

#include <cstdint>

namespace kelvra::platform::alsa {

// The "default" device for `stream`, set up for interleaved samples of
// `format`, in non-blocking mode so that a stop is never held up by a device
// that does not move. Null when it cannot be opened in that format.
snd_pcm_t* open_default_as(snd_pcm_stream_t stream, snd_pcm_format_t format, unsigned channels, uint32_t rate);

// The same for PCM of `bits` (8 or 16) per sample and one or two channels,
// the formats the capture side records.
snd_pcm_t* open_default(snd_pcm_stream_t stream, uint16_t bits, uint16_t channels, uint32_t rate);

// The byte of a silent sample: unsigned 8-bit samples are centred on 128.
inline uint8_t silence_byte(uint16_t bits) { return bits == 8 ? 0x80 : 0; }

}  // namespace kelvra::platform::alsa
