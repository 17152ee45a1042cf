// The thread word as a thread_local: the C library keeps it per thread and
// releases it when the thread ends or the library is unloaded.
#include "../thread_word.h"

namespace kelvra::platform {
namespace {

thread_local uint32_t word = 0;

}  // namespace

uint32_t thread_word() { return word; }

void set_thread_word(uint32_t value) { word = value; }

}  // namespace kelvra::platform
