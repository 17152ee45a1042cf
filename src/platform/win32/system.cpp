// Kernel services and private files on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "../system.h"

namespace kelvra::platform {

void sleep_ms(uint32_t milliseconds) { Sleep(milliseconds); }

uint64_t monotonic_ms() { return GetTickCount64(); }

std::size_t max_path_length() { return MAX_PATH - 1; }

// The user's temporary folder: per-user, unlike the root of a drive.
bool private_file_path(const char* name, char* path, std::size_t size) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    if (length == 0 || length >= sizeof folder) return false;
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    const std::size_t name_length = std::strlen(name);
    if (length + name_length >= size) return false;
    std::memcpy(path, folder, length);
    std::memcpy(path + length, name, name_length + 1);
    return true;
}

std::FILE* create_private_file(const char* path) {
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

}  // namespace kelvra::platform
