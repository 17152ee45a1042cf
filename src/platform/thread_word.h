#pragma once
// One 32-bit word of state per thread, kept between calls: the noise
// generator's. One implementation per operating system (posix/, win32/),
// chosen by the build.
#include <cstdint>

namespace kelvra::platform {

// The calling thread's word: 0 on every new thread until it is set.
uint32_t thread_word();

void set_thread_word(uint32_t value);

}  // namespace kelvra::platform
