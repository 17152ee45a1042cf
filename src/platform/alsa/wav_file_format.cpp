/*
 * Turns a WAV file's chunks into a description of its samples, and a recording format into a
 * header. locate_samples() does the main work: it walks the chunks, maps the encoding to a device
 * format and trims the data size to whole frames really in the file. read_recording_format() runs
 * it too, then narrows the result to what can be recorded.
 */
#include "wav_file_format.h"

#include <sys/stat.h>

#include <algorithm>

#include "../../wavfile/wav_chunks.h"
#include "../../wavfile/wav_format.h"
#include "../../wavfile/wav_header.h"

namespace kelvra::platform {
namespace {

uint64_t file_size(std::FILE* file) {
    struct stat info;
    // A failed fstat and an empty file both give 0, which leaves locate_samples() with no sample
    // bytes.
    return fstat(fileno(file), &info) == 0 && info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
}

// The device format that takes the samples as stored, with the bytes of one
// sample; UNKNOWN for what only a decoder reads, or nothing reads.
snd_pcm_format_t stored_format(const wav::Format& f, unsigned* sample_bytes) {
    *sample_bytes = 0;
    switch (f.tag) {
        case wav::tag::pcm: {
            static constexpr snd_pcm_format_t by_bytes[] = {SND_PCM_FORMAT_UNKNOWN, SND_PCM_FORMAT_U8,
                                                            SND_PCM_FORMAT_S16_LE, SND_PCM_FORMAT_S24_3LE,
                                                            SND_PCM_FORMAT_S32_LE};
            *sample_bytes = wav::container_bytes(f);
            // Indexed by bytes per sample: 3 selects the packed 24-bit format, which has no
            // padding byte, and 0 selects UNKNOWN.
            return by_bytes[*sample_bytes];
        }
        case wav::tag::ieee_float:
            *sample_bytes = f.bits == 32 ? 4 : f.bits == 64 ? 8 : 0;
            return f.bits == 32 ? SND_PCM_FORMAT_FLOAT_LE : f.bits == 64 ? SND_PCM_FORMAT_FLOAT64_LE
                                                                          : SND_PCM_FORMAT_UNKNOWN;
        case wav::tag::alaw:
        case wav::tag::mulaw:
            *sample_bytes = f.bits == 8 ? 1 : 0;
            return f.bits != 8 ? SND_PCM_FORMAT_UNKNOWN
                   : f.tag == wav::tag::alaw ? SND_PCM_FORMAT_A_LAW
                                             : SND_PCM_FORMAT_MU_LAW;
        default:
            return SND_PCM_FORMAT_UNKNOWN;
    }
}

}  // namespace

bool locate_samples(std::FILE* file, WavSamples* samples) {
    uint8_t form[wav::form_size];
    if (!wav::seek_to(file, 0) || std::fread(form, 1, sizeof form, file) != sizeof form) return false;
    const wav::Located located = wav::locate(file, form);
    if (located.form == wav::Form::none || !located.complete()) return false;
    const wav::Format f = located.format();
    if (f.channels < 1 || f.channels > max_play_channels || f.rate == 0) return false;
    unsigned sample_bytes = 0;
    samples->device_format = stored_format(f, &sample_bytes);
    samples->stored_playable = samples->device_format != SND_PCM_FORMAT_UNKNOWN;
    samples->channels = static_cast<uint16_t>(f.channels);
    samples->rate = f.rate;
    samples->bits = static_cast<uint16_t>(f.bits);
    // Stays 0 when the encoding has no device format, and stored_samples() then returns null.
    // 16-bit stereo gives 2 * 2 = 4.
    samples->frame_bytes = sample_bytes * samples->channels;
    samples->data_offset = located.chunks.data_offset;
    // A declared size past the end of the file (a header-only file, or one
    // still being written) counts only the bytes that are there.
    const uint64_t size = file_size(file);
    // Compared before subtracting, because an offset past the end would wrap the unsigned
    // difference to a huge size.
    const uint64_t present = size > samples->data_offset ? size - samples->data_offset : 0;
    samples->data_bytes = std::min<uint64_t>(located.chunks.data_size, present);
    // Drops a trailing partial frame: 1003 bytes of 4-byte frames become 1000. The test also
    // avoids a division by zero.
    if (samples->frame_bytes) samples->data_bytes -= samples->data_bytes % samples->frame_bytes;
    return true;
}

bool read_recording_format(std::FILE* file, PcmFormat* format) {
    WavSamples samples;
    if (!locate_samples(file, &samples)) return false;
    // The bit count alone would not do: A-law and mu-law samples have 8 bits too.
    const bool pcm = samples.device_format == SND_PCM_FORMAT_U8 || samples.device_format == SND_PCM_FORMAT_S16_LE;
    if (!pcm || samples.channels > 2 || (samples.bits != 8 && samples.bits != 16)) return false;
    format->channels = samples.channels;
    format->bits = samples.bits;
    format->rate = samples.rate;
    return true;
}

std::vector<uint8_t> wav_header(const PcmFormat& format, uint32_t data_bytes) {
    const auto header = wav::make_header(format.channels, static_cast<int32_t>(format.rate), data_bytes, format.bits);
    return std::vector<uint8_t>(header.begin(), header.end());
}

}  // namespace kelvra::platform
