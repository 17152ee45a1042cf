#pragma once
// The private folder on Windows: kelvra\ in the user's own temporary folder,
// reached by its path. Shared with the sound player, which plays by path.
// The path lives in the folder itself: kelvra.dll grows no strings.
#include <cstddef>

#include "../system.h"

namespace kelvra::platform {

struct PrivateFolder {
    char path[path_capacity];  // ends in a separator
    std::size_t length;        // of path, without the NUL
};

// Writes the path of `name` in the folder to `path`, which has room for
// path_capacity bytes. False when it does not fit.
bool path_in_folder(const PrivateFolder* folder, const char* name, char* path);

}  // namespace kelvra::platform
