#pragma once
#include <cstdint>

// Calls `function` with `count` 32-bit argument words (words[0] first, as
// the first argument), stores its EAX result in `*result` and returns how
// many bytes of the arguments the function removed from the stack itself:
// 4 x count for stdcall, 0 for cdecl. The stack pointer is restored either
// way, so a wrong convention shows up as a number instead of a crash.
extern "C" uint32_t popped_bytes(const void* function, const uint32_t* words, uint32_t count,
                                 uint32_t* result);
