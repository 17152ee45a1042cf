#pragma once
// The TLS slot behind the thread word on Windows, taken and given back by
// the module entry.

namespace kelvra::platform {

// Takes a slot at load. False when the process has none left.
bool take_thread_slot();

// Gives the slot back at unload; every thread's word goes with it.
void release_thread_slot();

}  // namespace kelvra::platform
