#include <dlfcn.h>

#include <atomic>

#include "library_thread.h"

namespace kelvra::platform::posix {

// A flag, not a first-use initializer: a child forked while another thread
// pins would otherwise inherit the initializer half done and wait for it.
void keep_library_loaded() {
    static std::atomic<bool> kept{false};
    if (kept.exchange(true)) return;
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&keep_library_loaded), &info) == 0 || !info.dli_fname) return;
    // The reference is never given back; inside a program (the tests link
    // the layer statically) there is no library to find, and none to keep.
    dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace kelvra::platform::posix
