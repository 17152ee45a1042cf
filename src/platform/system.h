#pragma once
// The kernel and file services the library needs beside sound: timed waits,
// a clock, path limits and private files. One implementation per operating
// system (posix/, win32/), chosen by the build.
#include <cstddef>
#include <cstdint>
#include <cstdio>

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

// --- Private files ------------------------------------------------------------

// Full path of `name` in a folder only this user can write, created if needed,
// written to `path`, which has room for `size` bytes. False when no such
// folder can be had or the path does not fit.
bool private_file_path(const char* name, char* path, std::size_t size);

// Creates or truncates a file for writing in byte mode without following a
// link at `path`. Null on failure.
std::FILE* create_private_file(const char* path);

}  // namespace kelvra::platform
