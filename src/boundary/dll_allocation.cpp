// Allocation inside kelvra.dll. The DLL is built without C++ exceptions and
// carries none of the runtime that throws and catches them: that runtime
// registers the module's unwind tables and sets aside an emergency pool at
// load, and on unload leaves a semaphore or the pool behind, once per load.
// The library allocates only through the non-throwing forms of new, which
// here take memory straight from the C heap and report failure by null;
// the runtime's own versions would throw and catch internally.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size ? size : 1); }

void operator delete(void* block) noexcept { std::free(block); }

void operator delete[](void* block) noexcept { std::free(block); }

void operator delete(void* block, std::size_t) noexcept { std::free(block); }

void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
