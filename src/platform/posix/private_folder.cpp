// The private folder on POSIX systems: kelvra-<uid> in the first base folder
// that can hold it safely, reached only through descriptors once it is found.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "../system.h"
#include "regular_files.h"

namespace kelvra::platform {

struct PrivateFolder {
    int fd;
};

namespace {

// Where the private folder may live, in order of preference.
std::vector<std::string> base_folders() {
    std::vector<std::string> bases;
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value && *value) bases.emplace_back(value);
    }
    bases.emplace_back("/tmp");
    return bases;
}

bool writable_by_others(const struct stat& info) { return (info.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// Nobody else may rename the entries of a base: it belongs to this user or to
// root, and if others may write to it the sticky bit keeps them to their own
// entries (as in /tmp). A stale runtime folder of another user fails this.
bool is_safe_base(const struct stat& info) {
    return S_ISDIR(info.st_mode) && (info.st_uid == geteuid() || info.st_uid == 0) &&
           (!writable_by_others(info) || (info.st_mode & S_ISVTX));
}

// The folder must be ours alone: a directory, owned by this user, writable by no one else.
bool is_private(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == geteuid() && !writable_by_others(info);
}

int open_directory(int at, const char* name, int extra_flags) {
    return openat(at, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extra_flags);
}

// Fresh names carry the process and a count of its own; a name left behind
// by a process that had the same number before is passed over.
std::atomic<unsigned> fresh_count{0};
constexpr int fresh_attempts = 100;

}  // namespace

PrivateFolder* open_private_folder() {
    const std::string own = "kelvra-" + std::to_string(static_cast<unsigned long>(geteuid()));
    for (const std::string& base : base_folders()) {
        const int base_fd = open_directory(AT_FDCWD, base.c_str(), 0);
        if (base_fd < 0) continue;
        struct stat info;
        // A base that is unsafe or cannot hold the folder (a stale runtime
        // folder, say) gives way to the next.
        if (fstat(base_fd, &info) != 0 || !is_safe_base(info) ||
            (mkdirat(base_fd, own.c_str(), 0700) != 0 && errno != EEXIST)) {
            close(base_fd);
            continue;
        }
        // A folder that is there but not ours alone, or a link, is refused outright.
        const int fd = open_directory(base_fd, own.c_str(), O_NOFOLLOW);
        close(base_fd);
        if (fd < 0) return nullptr;
        PrivateFolder* folder = nullptr;
        if (fstat(fd, &info) == 0 && is_private(info)) folder = new (std::nothrow) PrivateFolder{fd};
        if (!folder) close(fd);
        return folder;
    }
    return nullptr;
}

void close_private_folder(PrivateFolder* folder) {
    if (!folder) return;
    close(folder->fd);
    delete folder;
}

std::FILE* create_private_file(PrivateFolder* folder, const char* name) {
    return posix::create_regular_at(folder->fd, name, 0600);
}

std::FILE* open_private_file(PrivateFolder* folder, const char* name) {
    return posix::open_regular_at(folder->fd, name, false);
}

int remove_private_file(PrivateFolder* folder, const char* name) {
    return unlinkat(folder->fd, name, 0) == 0 ? 0 : -1;
}

std::FILE* create_fresh_private_file(PrivateFolder* folder, char (&name)[fresh_name_capacity]) {
    for (int attempt = 0; attempt < fresh_attempts; ++attempt) {
        std::snprintf(name, fresh_name_capacity, "fresh-%lu-%u.wav", static_cast<unsigned long>(getpid()),
                      fresh_count.fetch_add(1));
        // O_EXCL: a name that is taken, by a file or a link, is never opened.
        const int fd = openat(folder->fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return nullptr;
        }
        std::FILE* file = fdopen(fd, "wb");
        if (!file) {
            close(fd);
            unlinkat(folder->fd, name, 0);
        }
        return file;
    }
    return nullptr;
}

int move_private_file(PrivateFolder* folder, const char* from, const char* to) {
    // The name is swapped in one step: an opener of the old file keeps it, and
    // a link at `to` is replaced, not followed.
    return renameat(folder->fd, from, folder->fd, to) == 0 ? 0 : -1;
}

}  // namespace kelvra::platform
