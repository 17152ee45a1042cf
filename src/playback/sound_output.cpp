/*
 * Passes playback requests to the platform layer, turning mode into a flag that is false only for
 * mode 1; play_file() first makes stop()'s null call.
 */
#include "../platform/platform.h"
#include "playback.h"

namespace kelvra::playback {

int32_t play_file(const char* filename, int32_t mode) {
    platform::play_sound(nullptr, false);
    return platform::play_sound(filename, mode != 1);
}

int32_t start_private_file(platform::PrivateFolder* folder, const char* name, int32_t mode) {
    return platform::play_private_sound(folder, name, mode != 1);
}

int32_t stop() { return platform::play_sound(nullptr, false); }

}  // namespace kelvra::playback
