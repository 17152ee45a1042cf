// Kernel services and private files on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <new>
#include <string>

#include "../system.h"
#include "private_folder.h"

namespace kelvra::platform {

void sleep_ms(uint32_t milliseconds) { Sleep(milliseconds); }

uint64_t monotonic_ms() { return GetTickCount64(); }

std::size_t max_path_length() { return MAX_PATH - 1; }

std::FILE* open_regular_file(const char* path) { return std::fopen(path, "rb"); }

std::FILE* create_regular_file(const char* path) {
    // A link planted at the path is refused rather than written through.
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return nullptr;
    const HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (!file) _close(fd);
    return file;
}

// The user's temporary folder: per-user, unlike the root of a drive.
PrivateFolder* open_private_folder() {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return nullptr;
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
    try {
        return new PrivateFolder{std::string(folder, length)};
    } catch (...) {
        return nullptr;
    }
}

void close_private_folder(PrivateFolder* folder) { delete folder; }

std::FILE* create_private_file(PrivateFolder* folder, const char* name) {
    return create_regular_file((folder->path + name).c_str());
}

std::FILE* open_private_file(PrivateFolder* folder, const char* name) {
    return open_regular_file((folder->path + name).c_str());
}

int remove_private_file(PrivateFolder* folder, const char* name) {
    return std::remove((folder->path + name).c_str()) == 0 ? 0 : -1;
}

}  // namespace kelvra::platform
