#pragma once
// The private folder on Windows, reached by its path: the user's own
// temporary folder. Shared with the sound player, which plays by path.
#include <string>

namespace kelvra::platform {

struct PrivateFolder {
    std::string path;  // ends in a separator
};

}  // namespace kelvra::platform
