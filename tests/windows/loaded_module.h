#pragma once
// kelvra.dll as a host finds it: loaded by name, once per program, and its
// functions looked up by name or by ordinal.
#include <windows.h>

inline HMODULE library() {
    static const HMODULE module = LoadLibraryA("kelvra.dll");
    return module;
}

inline const void* by_name(const char* name) {
    return reinterpret_cast<const void*>(GetProcAddress(library(), name));
}

inline const void* by_ordinal(WORD ordinal) {
    return reinterpret_cast<const void*>(GetProcAddress(library(), MAKEINTRESOURCEA(ordinal)));
}
