#include <cstdio>

#include "../platform/system.h"
#include "../wavfile/wavfile.h"
#include "playback.h"

// Two temporary files in alternation: the file written is never the one the
// previous call handed to the player, which may still be reading it.
namespace kelvra::playback {
namespace {

using platform::PrivateFolder;

// True when the whole file was written. A file that could not be is removed:
// playing a cut-off or empty file would pass for success.
bool write_temp(PrivateFolder* folder, const char* name, int32_t channels, int32_t samplerate, int32_t frames,
                const int16_t* left, const int16_t* right) {
    std::FILE* file = wav::can_describe(channels, frames) ? platform::create_private_file(folder, name) : nullptr;
    if (file && wav::write_stream(file, channels, samplerate, frames, left, right) == 1) return true;
    if (file) platform::remove_private_file(folder, name);
    return false;
}

}  // namespace

int32_t play_buffers(int32_t channels, int32_t mode, int32_t samplerate, int32_t frames,
                     const int16_t* left, const int16_t* right) {
    const platform::PrivateFolderHandle folder(platform::open_private_folder());
    if (!folder) return 0;
    // The first file absent or busy: write and play it, then clear the second.
    const bool first_in_use = platform::remove_private_file(folder.get(), first_temp_name) != 0;
    const char* name = first_in_use ? first_temp_name : second_temp_name;
    if (!write_temp(folder.get(), name, channels, samplerate, frames, left, right)) {
        // The request still replaces the current sound; it just has nothing to play.
        stop();
        return 0;
    }
    const int32_t played = play_private_file(folder.get(), name, mode);
    return first_in_use ? platform::remove_private_file(folder.get(), second_temp_name) : played;
}

}  // namespace kelvra::playback
