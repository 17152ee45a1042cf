#include <cstdio>

#include "../platform/system.h"
#include "../wavfile/wavfile.h"
#include "playback.h"

// Two temporary files in alternation: the file written is never the one the
// previous call handed to the player, which may still be reading it.
namespace kelvra::playback {
namespace {

using platform::PrivateFolder;

void write_temp(PrivateFolder* folder, const char* name, int32_t channels, int32_t samplerate, int32_t frames,
                const int16_t* left, const int16_t* right) {
    if (!wav::can_describe(channels, frames)) return;
    if (std::FILE* file = platform::create_private_file(folder, name))
        wav::write_stream(file, channels, samplerate, frames, left, right);
}

}  // namespace

int32_t play_buffers(int32_t channels, int32_t mode, int32_t samplerate, int32_t frames,
                     const int16_t* left, const int16_t* right) {
    const platform::PrivateFolderHandle folder(platform::open_private_folder());
    if (!folder) return 0;
    // The first file absent or busy: write and play it, then clear the second.
    const bool first_in_use = platform::remove_private_file(folder.get(), first_temp_name) != 0;
    const char* name = first_in_use ? first_temp_name : second_temp_name;
    write_temp(folder.get(), name, channels, samplerate, frames, left, right);
    const int32_t played = play_private_file(folder.get(), name, mode);
    return first_in_use ? platform::remove_private_file(folder.get(), second_temp_name) : played;
}

}  // namespace kelvra::playback
