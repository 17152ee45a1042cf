#include <dlfcn.h>

#include "library_thread.h"

namespace kelvra::platform::posix {

void keep_library_loaded() {
    static const bool kept = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&keep_library_loaded), &info) == 0 || !info.dli_fname) return false;
        // The reference is never given back; inside a program (the tests link
        // the layer statically) there is no library to find, and none to keep.
        return dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
    }();
    (void)kept;
}

}  // namespace kelvra::platform::posix
