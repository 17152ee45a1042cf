#pragma once
// Gives this process a home of its own whose .asoundrc decides what ALSA's
// "default" device is. ALSA reads its configuration once and keeps it, so the
// kept configuration is dropped here and read afresh at the next open; the
// home and the configuration are put back as they were afterwards.
#include <alsa/asoundlib.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "scoped_variable.h"
#include "temp_folder.h"

namespace kelvra::test {

class AlsaHome {
public:
    AlsaHome(const TempFolder& folder, const std::string& asoundrc)
        : home_("HOME", written(folder, asoundrc)), runtime_dir_("XDG_RUNTIME_DIR", folder.path()) {
        snd_config_update_free_global();
    }
    ~AlsaHome() { snd_config_update_free_global(); }
    AlsaHome(const AlsaHome&) = delete;
    AlsaHome& operator=(const AlsaHome&) = delete;

private:
    static const std::string& written(const TempFolder& folder, const std::string& asoundrc) {
        std::ofstream(folder / ".asoundrc") << asoundrc;
        return folder.path();
    }
    ScopedVariable home_, runtime_dir_;
};

// Everything played goes to `played` and everything captured comes from
// `captured`, both raw samples; the null device behind them keeps no time.
inline std::string file_device(const std::string& played, const std::string& captured) {
    return "pcm.!default {\n"
           "  type file\n"
           "  slave.pcm { type null }\n"
           "  file \"" + played + "\"\n"
           "  infile \"" + captured + "\"\n"
           "  format \"raw\"\n"
           "}\n";
}

// A file device that writes what is played to `played` as a WAV file, whose
// fixed 44-byte header gives the channels, rate and sample width the device
// was opened with; the samples follow as the player sent them.
inline std::string wav_file_pcm(const std::string& played) {
    return "{ type file slave.pcm { type null } file \"" + played + "\" format \"wav\" }";
}

// That file device as the default: it takes every format.
inline std::string wav_file_device(const std::string& played) { return "pcm.!default " + wav_file_pcm(played) + "\n"; }

// The same behind a device that takes linear integer samples only and
// converts them to 16 bits, as a plain sound card does.
inline std::string sixteen_bit_wav_file_device(const std::string& played) {
    return "pcm.!default { type linear slave { format S16_LE pcm " + wav_file_pcm(played) + " } }\n";
}

// A device that plays and captures nothing, as fast as it is fed.
inline std::string null_device() { return "pcm.!default { type null }\n"; }

// A default device that does not exist.
inline std::string missing_device() { return "pcm.!default { type hw card 99 device 0 }\n"; }

// Sixteen-bit little-endian samples as raw bytes.
inline std::vector<uint8_t> raw_bytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples) {
        out.push_back(static_cast<uint8_t>(s));
        out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(s) >> 8));
    }
    return out;
}

inline std::vector<int16_t> raw_samples(const std::vector<uint8_t>& bytes) {
    std::vector<int16_t> out;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) out.push_back(static_cast<int16_t>(u16_at(bytes, i)));
    return out;
}

}  // namespace kelvra::test
