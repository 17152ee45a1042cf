#include "regular_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "../system.h"

namespace kelvra::platform {
namespace posix {
namespace {

// O_NONBLOCK lets the open of a FIFO return at once, to be refused below; for
// a regular file it means nothing, and it is cleared all the same.
constexpr int common_flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

std::FILE* stream_for(int fd, const char* mode) {
    std::FILE* file = fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0 ? fdopen(fd, mode) : nullptr;
    if (!file) close(fd);
    return file;
}

}  // namespace

std::FILE* open_regular_at(int directory, const char* name, bool follow_link) {
    const int fd = openat(directory, name, O_RDONLY | common_flags | (follow_link ? 0 : O_NOFOLLOW));
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return nullptr;
    }
    return stream_for(fd, "rb");
}

namespace {

// Not O_TRUNC: whatever is there is examined before anything changes. A FIFO
// without a reader fails the open at once; with one, it is refused below.
std::FILE* create_at(int directory, const char* name, unsigned mode, bool through_links) {
    const int fd = openat(directory, name, O_WRONLY | O_CREAT | common_flags | (through_links ? 0 : O_NOFOLLOW),
                          static_cast<mode_t>(mode));
    if (fd < 0) return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || (!through_links && info.st_nlink != 1) ||
        ftruncate(fd, 0) != 0) {
        close(fd);
        return nullptr;
    }
    return stream_for(fd, "wb");
}

}  // namespace

std::FILE* create_regular_at(int directory, const char* name, unsigned mode) {
    return create_at(directory, name, mode, false);
}

std::FILE* create_regular_through_links_at(int directory, const char* name, unsigned mode) {
    return create_at(directory, name, mode, true);
}

}  // namespace posix

std::FILE* open_regular_file(const char* path) { return posix::open_regular_at(AT_FDCWD, path, true); }

std::FILE* create_regular_file(const char* path) { return posix::create_regular_at(AT_FDCWD, path, 0666); }

}  // namespace kelvra::platform
