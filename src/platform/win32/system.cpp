// Kernel services and careful files on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "../system.h"
#include "private_folder.h"

namespace kelvra::platform {
namespace {

// The private folder's name inside the user's temporary folder, which is
// shared by every program the user runs.
constexpr char private_folder_name[] = "kelvra";

// Fresh names carry the process and a count of its own; a name left behind
// by a process that had the same number before is passed over.
std::atomic<unsigned> fresh_count{0};
constexpr int fresh_attempts = 100;

// A folder that is itself a reparse point (a junction, a link to a folder)
// would send the files somewhere else: it is refused, not entered. Named
// without a trailing separator, which would have the link followed.
bool is_plain_folder(const char* folder) {
    const DWORD attributes = GetFileAttributesA(folder);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The file must be one of its own: not a reparse point, and no other name
// for a file elsewhere (a hard link planted to make the write land there).
bool is_own_file(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(handle, &info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
           info.nNumberOfLinks == 1;
}

// A stream over an opened handle; the handle is closed when none can be had.
std::FILE* stream_for(HANDLE handle, int flags, const char* mode) {
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, mode);
    if (!file) _close(fd);
    return file;
}

}  // namespace

void sleep_ms(uint32_t milliseconds) { Sleep(milliseconds); }

uint64_t monotonic_ms() { return GetTickCount64(); }

std::size_t max_path_length() { return MAX_PATH - 1; }

std::FILE* open_regular_file(const char* path) { return std::fopen(path, "rb"); }

std::FILE* create_regular_file(const char* path) {
    // Opened as it is, without following a reparse point, and emptied only
    // once it is known to be a file of its own.
    const HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (!is_own_file(handle) || !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return nullptr;
    }
    return stream_for(handle, _O_WRONLY, "wb");
}

PrivateFolder* open_private_folder() {
    char folder[MAX_PATH + 1];
    const DWORD temp_length = GetTempPathA(sizeof folder, folder);
    if (temp_length == 0 || temp_length >= sizeof folder) return nullptr;
    const std::size_t folder_length = temp_length + sizeof private_folder_name - 1;
    // The folder, a separator and the NUL.
    if (folder_length + 1 >= sizeof folder) return nullptr;
    std::memcpy(folder + temp_length, private_folder_name, sizeof private_folder_name);
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return nullptr;
    if (!is_plain_folder(folder)) return nullptr;
    auto* opened = new (std::nothrow) PrivateFolder;
    if (!opened) return nullptr;
    std::memcpy(opened->path, folder, folder_length);
    opened->path[folder_length] = '\\';
    opened->path[folder_length + 1] = '\0';
    opened->length = folder_length + 1;
    return opened;
}

void close_private_folder(PrivateFolder* folder) { delete folder; }

bool path_in_folder(const PrivateFolder* folder, const char* name, char* path) {
    const std::size_t name_length = std::strlen(name);
    if (folder->length + name_length >= path_capacity) return false;
    std::memcpy(path, folder->path, folder->length);
    std::memcpy(path + folder->length, name, name_length + 1);
    return true;
}

std::FILE* create_private_file(PrivateFolder* folder, const char* name) {
    char path[path_capacity];
    return path_in_folder(folder, name, path) ? create_regular_file(path) : nullptr;
}

std::FILE* open_private_file(PrivateFolder* folder, const char* name) {
    char path[path_capacity];
    if (!path_in_folder(folder, name, path)) return nullptr;
    // Never through a reparse point, and only a file.
    const HANDLE handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                      nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY))) {
        CloseHandle(handle);
        return nullptr;
    }
    return stream_for(handle, _O_RDONLY, "rb");
}

std::FILE* create_fresh_private_file(PrivateFolder* folder, char (&name)[fresh_name_capacity]) {
    char path[path_capacity];
    for (int attempt = 0; attempt < fresh_attempts; ++attempt) {
        std::snprintf(name, fresh_name_capacity, "fresh-%lu-%u.wav", static_cast<unsigned long>(GetCurrentProcessId()),
                      fresh_count.fetch_add(1));
        if (!path_in_folder(folder, name, path)) return nullptr;
        // CREATE_NEW: a name that is taken, by a file or a link, is never opened.
        const HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
            std::FILE* file = stream_for(handle, _O_WRONLY, "wb");
            if (!file) DeleteFileA(path);
            return file;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return nullptr;
    }
    return nullptr;
}

int move_private_file(PrivateFolder* folder, const char* from, const char* to) {
    char from_path[path_capacity], to_path[path_capacity];
    if (!path_in_folder(folder, from, from_path) || !path_in_folder(folder, to, to_path)) return -1;
    // Fails while another program holds the old file without delete sharing.
    return MoveFileExA(from_path, to_path, MOVEFILE_REPLACE_EXISTING) ? 0 : -1;
}

int remove_private_file(PrivateFolder* folder, const char* name) {
    char path[path_capacity];
    // DeleteFileA removes a link itself, not what it points at.
    return path_in_folder(folder, name, path) && DeleteFileA(path) ? 0 : -1;
}

}  // namespace kelvra::platform
