#include <cstdio>

#include "../platform/system.h"
#include "../wavfile/wavfile.h"
#include "playback.h"

// Two temporary files in alternation: the file written is never the one the
// previous call handed to the player. The sound being replaced is stopped
// first, so that the player has let go of its file when that is deleted (the
// Windows player keeps it open, without delete sharing, while it sounds).
// The samples go to a fresh file that is then moved to the temporary name in
// one step: a sound another process plays from that name keeps its samples.
namespace kelvra::playback {
namespace {

using platform::PrivateFolder;

// True when the whole file was written and now stands at `name`. A file that
// could not be written whole is removed: playing a cut-off or empty file
// would pass for success.
bool write_into_place(PrivateFolder* folder, const char* name, int32_t channels, int32_t samplerate,
                      int32_t frames, const int16_t* left, const int16_t* right) {
    if (!wav::can_describe(channels, frames)) return false;
    char fresh[platform::fresh_name_capacity];
    std::FILE* file = platform::create_fresh_private_file(folder, fresh);
    if (!file) return false;
    if (wav::write_stream(file, channels, samplerate, frames, left, right) == 1 &&
        platform::move_private_file(folder, fresh, name) == 0)
        return true;
    platform::remove_private_file(folder, fresh);
    return false;
}

}  // namespace

int32_t play_buffers(int32_t channels, int32_t mode, int32_t samplerate, int32_t frames,
                     const int16_t* left, const int16_t* right) {
    const platform::PrivateFolderHandle folder(platform::open_private_folder());
    if (!folder) return 0;
    // The request replaces the current sound whether or not it plays its own.
    stop();
    // The first file absent or busy: write and play it, then clear the second.
    const bool first_in_use = platform::remove_private_file(folder.get(), first_temp_name) != 0;
    const char* name = first_in_use ? first_temp_name : second_temp_name;
    if (!write_into_place(folder.get(), name, channels, samplerate, frames, left, right)) {
        // A first file that another program holds cannot be replaced: the
        // second one plays instead, and the call reports the play as the
        // second branch does.
        if (!first_in_use || !write_into_place(folder.get(), second_temp_name, channels, samplerate, frames, left, right))
            return 0;
        return start_private_file(folder.get(), second_temp_name, mode);
    }
    const int32_t played = start_private_file(folder.get(), name, mode);
    return first_in_use ? platform::remove_private_file(folder.get(), second_temp_name) : played;
}

}  // namespace kelvra::playback
