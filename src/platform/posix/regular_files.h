#pragma once
// Opening files relative to a directory descriptor (AT_FDCWD for the current
// directory) so that only regular files are ever read or written.
#include <cstdio>

namespace kelvra::platform::posix {

// For reading in byte mode; with `follow_link` false a link at `name` is refused.
std::FILE* open_regular_at(int directory, const char* name, bool follow_link);

// Created with `mode` or truncated, for writing in byte mode. A link at `name`
// is refused, and so is anything but a regular file with no other names
// (a hard link would let the write land in someone else's file).
std::FILE* create_regular_at(int directory, const char* name, unsigned mode);

// As create_regular_at, but a link at `name` is followed to the file it
// names, and a file with other names is written too, as a plain fopen would.
// Anything but a regular file is still refused without waiting on it.
std::FILE* create_regular_through_links_at(int directory, const char* name, unsigned mode);

}  // namespace kelvra::platform::posix
