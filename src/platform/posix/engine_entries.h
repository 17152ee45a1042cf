#pragma once
// What the engine (libkelvra-engine.so) hands the exported front
// (libkelvra.so): the ten calls, and the stop the front asks for when it is
// unloaded. The engine exports one function, kelvra_engine, which returns
// this table; the front checks its layout before it uses it.
#include <cstdint>

#include "kelvra.h"

extern "C" {

struct KelvraEngine {
    uint32_t layout;  // engine_layout of the build that filled it in
    decltype(&::openwav) openwav;
    decltype(&::savewav16) savewav16;
    decltype(&::stopplay) stopplay;
    decltype(&::Playfile) Playfile;
    decltype(&::playmono) playmono;
    decltype(&::playstero) playstero;
    decltype(&::recording) recording;
    decltype(&::sinewave) sinewave;
    decltype(&::data) data;
    decltype(&::Recordflie) Recordflie;
    // Stops the current sound without waiting for it: the front goes, the
    // engine and its threads stay.
    void (*stop_for_unload)(void);
};

using KelvraEngineFunction = const KelvraEngine* (*)(void);

}  // extern "C"

namespace kelvra::platform::posix {

// Raised whenever the table above changes.
constexpr uint32_t engine_layout = 1;
constexpr char engine_function[] = "kelvra_engine";

}  // namespace kelvra::platform::posix
