// The thread word on Windows: a TLS slot of the module's own, taken at load
// and given back at unload, so that a host may load and unload the DLL any
// number of times without running out of slots (the compiler's emulated TLS
// never gives its slot back). The word is stored in the slot itself, so no
// thread has anything to free when it ends; a new slot reads 0 on every
// thread.
#include <windows.h>

#include "../thread_word.h"
#include "thread_slot.h"

namespace kelvra::platform {
namespace {

DWORD slot = TLS_OUT_OF_INDEXES;

}  // namespace

bool take_thread_slot() {
    slot = TlsAlloc();
    return slot != TLS_OUT_OF_INDEXES;
}

void release_thread_slot() {
    if (slot != TLS_OUT_OF_INDEXES) TlsFree(slot);
    slot = TLS_OUT_OF_INDEXES;
}

uint32_t thread_word() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(TlsGetValue(slot))); }

void set_thread_word(uint32_t value) { TlsSetValue(slot, reinterpret_cast<void*>(static_cast<uintptr_t>(value))); }

}  // namespace kelvra::platform
