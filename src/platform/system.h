#pragma once
// The kernel and file services the library needs beside sound: timed waits,
// a clock, path limits, careful file opening and private files. One
// implementation per operating system (posix/, win32/), chosen by the build.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace kelvra::platform {

// --- Kernel -------------------------------------------------------------------

void sleep_ms(uint32_t milliseconds);

// Milliseconds on a clock that only moves forward, from an arbitrary start.
uint64_t monotonic_ms();

// The longest path the file services take, in bytes without the NUL.
std::size_t max_path_length();

// Room for any path max_path_length() allows on any of the systems, NUL
// included: the size of the path buffers the library keeps on its stack.
constexpr std::size_t path_capacity = 4096;

// --- Files ----------------------------------------------------------------------

// Opens the file at `path` for reading in byte mode. Only a regular file is
// opened: a FIFO or device there is refused without waiting on it. Null on failure.
std::FILE* open_regular_file(const char* path);

// Creates or truncates the file at `path` for writing in byte mode. A link
// there is never followed, and anything but a regular file of its own is
// refused with nothing written. Null on failure.
std::FILE* create_regular_file(const char* path);

// --- Private files ----------------------------------------------------------------

// A folder only this user can write, held open: the files in it are created,
// opened and deleted through the folder itself, so swapping the folder's path
// for a link once it has been checked reaches nothing.
struct PrivateFolder;

// Opens the private folder, creating it if needed. Null when no such folder can be had.
PrivateFolder* open_private_folder();
void close_private_folder(PrivateFolder* folder);

struct PrivateFolderCloser {
    void operator()(PrivateFolder* folder) const { close_private_folder(folder); }
};
using PrivateFolderHandle = std::unique_ptr<PrivateFolder, PrivateFolderCloser>;

// Creates or truncates `name` in the folder for writing in byte mode, as
// create_regular_file does. Null on failure.
std::FILE* create_private_file(PrivateFolder* folder, const char* name);

// Opens `name` in the folder for reading in byte mode, as open_regular_file
// does, but never through a link. Null on failure.
std::FILE* open_private_file(PrivateFolder* folder, const char* name);

// Deletes `name` from the folder (a link there is removed, not followed).
// 0 when deleted, -1 when not.
int remove_private_file(PrivateFolder* folder, const char* name);

// Room for the name of a fresh private file, NUL included.
constexpr std::size_t fresh_name_capacity = 64;

// Creates a new, empty file in the folder under a name no file there has
// (nor had, as far as this process knows), for writing in byte mode, and
// writes that name to `name`. Null on failure.
std::FILE* create_fresh_private_file(PrivateFolder* folder, char (&name)[fresh_name_capacity]);

// Puts the file `from` in the folder at the name `to` in one step, replacing
// what was there. Whoever still has the replaced file open keeps reading
// what it held. 0 when moved, -1 when not (`from` is then still there).
int move_private_file(PrivateFolder* folder, const char* from, const char* to);

}  // namespace kelvra::platform
