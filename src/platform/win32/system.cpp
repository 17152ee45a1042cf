// Kernel services and private files on Windows.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstring>

#include "../system.h"

namespace kelvra::platform {
namespace {

// The private folder's name inside the user's temporary folder, which is
// shared by every program the user runs.
constexpr char private_folder_name[] = "kelvra";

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

}  // namespace

void sleep_ms(uint32_t milliseconds) { Sleep(milliseconds); }

uint64_t monotonic_ms() { return GetTickCount64(); }

std::size_t max_path_length() { return MAX_PATH - 1; }

bool private_file_path(const char* name, char* path, std::size_t size) {
    char folder[MAX_PATH + 1];
    const DWORD temp_length = GetTempPathA(sizeof folder, folder);
    if (temp_length == 0 || temp_length >= sizeof folder) return false;
    const std::size_t folder_length = temp_length + sizeof private_folder_name - 1;
    const std::size_t name_length = std::strlen(name);
    // The folder, a separator, the name and the NUL.
    if (folder_length >= sizeof folder || folder_length + 1 + name_length >= size) return false;
    std::memcpy(folder + temp_length, private_folder_name, sizeof private_folder_name);
    if (!CreateDirectoryA(folder, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    if (!is_plain_folder(folder)) return false;
    std::memcpy(path, folder, folder_length);
    path[folder_length] = '\\';
    std::memcpy(path + folder_length + 1, name, name_length + 1);
    return true;
}

std::FILE* create_private_file(const char* path) {
    // Opened as it is, without following a reparse point, and emptied only
    // once it is known to be a file of its own.
    const HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    if (!is_own_file(handle) || !SetEndOfFile(handle)) {
        CloseHandle(handle);
        return nullptr;
    }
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
