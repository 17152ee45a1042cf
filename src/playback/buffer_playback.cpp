#include <cstdio>

#include "../platform/system.h"
#include "../wavfile/wavfile.h"
#include "playback.h"

// Two temporary files in alternation: the file written is never the one the
// previous call handed to the player, which may still be reading it.
namespace kelvra::playback {
namespace {

int remove_file(const char* path) { return std::remove(path) == 0 ? 0 : -1; }

void write_temp(const char* path, int32_t channels, int32_t samplerate, int32_t frames,
                const int16_t* left, const int16_t* right) {
    if (!wav::can_describe(channels, frames)) return;
    if (std::FILE* file = platform::create_private_file(path))
        wav::write_stream(file, channels, samplerate, frames, left, right);
}

}  // namespace

int32_t play_buffers(int32_t channels, int32_t mode, int32_t samplerate, int32_t frames,
                     const int16_t* left, const int16_t* right) {
    char first[platform::path_capacity], second[platform::path_capacity];
    if (!platform::private_file_path(first_temp_name, first, sizeof first) ||
        !platform::private_file_path(second_temp_name, second, sizeof second))
        return 0;
    if (remove_file(first) != 0) {
        // The first file was absent or busy: write and play it, then clear the second.
        write_temp(first, channels, samplerate, frames, left, right);
        play_file(first, mode);
        return remove_file(second);
    }
    write_temp(second, channels, samplerate, frames, left, right);
    return play_file(second, mode);
}

}  // namespace kelvra::playback
