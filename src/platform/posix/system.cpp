// Kernel services and private files on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../system.h"

namespace kelvra::platform {
namespace {

// Where the private folder may live, in order of preference.
std::vector<std::string> private_folder_bases() {
    std::vector<std::string> bases;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value && *value) bases.emplace_back(value);
    }
    bases.emplace_back("/tmp");
    return bases;
}

// The folder must be ours alone: a directory, not a link, owned by this
// user, writable by no one else.
bool is_private_folder(const std::string& folder) {
    struct stat info;
    return lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

void sleep_ms(uint32_t milliseconds) {
    timespec rest{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
    }
}

uint64_t monotonic_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
}

std::size_t max_path_length() { return PATH_MAX - 1; }

bool private_file_path(const char* name, char* path, std::size_t size) {
    const std::string own = "/kelvra-" + std::to_string(static_cast<unsigned long>(geteuid()));
    for (const std::string& base : private_folder_bases()) {
        const std::string folder = base + own;
        // A base that cannot hold the folder (a stale runtime directory, say)
        // gives way to the next; a folder that is there but not ours alone is
        // refused outright.
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) continue;
        if (!is_private_folder(folder)) return false;
        const std::string full = folder + "/" + name;
        if (full.size() >= size) return false;
        std::memcpy(path, full.c_str(), full.size() + 1);
        return true;
    }
    return false;
}

std::FILE* create_private_file(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "wb");
    if (!file) close(fd);
    return file;
}

}  // namespace kelvra::platform
