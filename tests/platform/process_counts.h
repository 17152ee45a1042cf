#pragma once
// How many threads and open descriptors this process has now.
#include <dirent.h>

#include <string>

namespace kelvra::test {

inline int entries_in(const char* folder) {
    DIR* d = opendir(folder);
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

inline int thread_count() { return entries_in("/proc/self/task"); }
// Less the one the count itself holds open.
inline int descriptor_count() { return entries_in("/proc/self/fd") - 1; }

}  // namespace kelvra::test
