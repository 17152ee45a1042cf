#pragma once
// The guard around each exported call: no exception crosses into the host.
// Where the library is built with exceptions (Linux), one that comes out of
// a subsystem is reported as the call's failure status. kelvra.dll is built
// without them: nothing in it throws, and the call runs as it is.
#include <cstdint>

namespace kelvra::boundary {

template <typename Call>
int32_t guarded(int32_t failure, Call call) noexcept {
#if defined(__cpp_exceptions)
    try {
        return call();
    } catch (...) {
        return failure;
    }
#else
    (void)failure;
    return call();
#endif
}

// The synthesis functions report nothing; what they wrote before a failure stays.
template <typename Call>
void guarded(Call call) noexcept {
#if defined(__cpp_exceptions)
    try {
        call();
    } catch (...) {
    }
#else
    call();
#endif
}

}  // namespace kelvra::boundary
