#pragma once
// An object made at load, in the library's own storage, and never destroyed:
// a worker may still be in a device call while the process exits. The
// library is never unloaded, so the storage lasts as long as the process.
#include <new>

namespace kelvra::platform::alsa {

template <typename T>
class NeverDestroyed {
public:
    NeverDestroyed() { new (storage_) T; }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;
    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }

private:
    alignas(T) unsigned char storage_[sizeof(T)];
};

}  // namespace kelvra::platform::alsa
