#pragma once
#include <cstdint>

namespace kelvra::platform {
struct PrivateFolder;
}

namespace kelvra::playback {

int32_t play_file(const char* filename, int32_t mode);
// Plays a file in the private folder as play_file does, once the caller has
// stopped the current sound itself.
int32_t start_private_file(platform::PrivateFolder* folder, const char* name, int32_t mode);
int32_t stop();
// Plays `channels` (1 or 2) arrays through the two alternating temporary files.
int32_t play_buffers(int32_t channels, int32_t mode, int32_t samplerate, int32_t frames,
                     const int16_t* left, const int16_t* right);

// Names of the two temporary files, in the private folder.
constexpr const char* first_temp_name = "temp.wav";
constexpr const char* second_temp_name = "temp1.wav";

}  // namespace kelvra::playback
