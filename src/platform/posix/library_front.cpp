// libkelvra.so on Linux: the ten exports, each forwarded to the engine
// (libkelvra-engine.so), which owns the threads and the devices. The engine
// is loaded once, from this file's own folder, and is never unmapped: one of
// its threads may be inside a device call for as long as a sound server is
// frozen, and must return into mapped code. This file starts no thread and
// holds no device, so it unloads as any library does, and its unload stops
// the sound. Loaded again, it finds the same engine, which plays again.
// Without an engine every call returns its failure status.
#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>

#include "../../boundary/failure_statuses.h"
#include "engine_entries.h"

namespace {

namespace failure = kelvra::boundary::failure;
using kelvra::platform::posix::engine_function;
using kelvra::platform::posix::engine_layout;

// The engine beside this file, by its absolute path: never one that a search
// path, and whoever sets it, would choose.
const KelvraEngine* load_engine() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&load_engine), &self) == 0 || !self.dli_fname) return nullptr;
    char path[PATH_MAX];
    if (!realpath(self.dli_fname, path)) return nullptr;
    char* const slash = strrchr(path, '/');
    const size_t folder = slash ? static_cast<size_t>(slash - path) + 1 : 0;
    if (path[0] != '/' || folder + sizeof KELVRA_ENGINE_FILE > sizeof path) return nullptr;
    memcpy(path + folder, KELVRA_ENGINE_FILE, sizeof KELVRA_ENGINE_FILE);
    void* const engine = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!engine) return nullptr;
    // The reference is never given back: the engine stays for the process.
    const auto entries = reinterpret_cast<KelvraEngineFunction>(dlsym(engine, engine_function));
    const KelvraEngine* const table = entries ? entries() : nullptr;
    return table && table->layout == engine_layout ? table : nullptr;
}

// Filled in at load, before any call can come, and read only after.
const KelvraEngine* engine = nullptr;

struct Front {
    Front() { engine = load_engine(); }
    ~Front() {
        if (engine) engine->stop_for_unload();
    }
} front;

}  // namespace

extern "C" {

KELVRA_API int32_t KELVRA_CALL openwav(const char* filename, int32_t* channels, int32_t* samplerate,
                                       int32_t* frames, int32_t maxframes, int16_t* left, int16_t* right) {
    return engine ? engine->openwav(filename, channels, samplerate, frames, maxframes, left, right) : failure::openwav;
}

KELVRA_API int32_t KELVRA_CALL savewav16(const char* filename, int32_t channels, int32_t samplerate,
                                         int32_t frames, const int16_t* left, const int16_t* right) {
    return engine ? engine->savewav16(filename, channels, samplerate, frames, left, right) : failure::savewav16;
}

KELVRA_API int32_t KELVRA_CALL stopplay(void) { return engine ? engine->stopplay() : failure::stopplay; }

KELVRA_API int32_t KELVRA_CALL Playfile(const char* filename, int32_t mode) {
    return engine ? engine->Playfile(filename, mode) : failure::Playfile;
}

KELVRA_API int32_t KELVRA_CALL playmono(int32_t mode, int32_t samplerate, int32_t frames, const int16_t* left) {
    return engine ? engine->playmono(mode, samplerate, frames, left) : failure::playmono;
}

KELVRA_API int32_t KELVRA_CALL playstero(int32_t mode, int32_t samplerate, int32_t frames, const int16_t* left,
                                         const int16_t* right) {
    return engine ? engine->playstero(mode, samplerate, frames, left, right) : failure::playstero;
}

KELVRA_API int32_t KELVRA_CALL recording(int32_t samplerate, int32_t count, int16_t* buffer) {
    return engine ? engine->recording(samplerate, count, buffer) : failure::recording;
}

KELVRA_API void KELVRA_CALL sinewave(int32_t samplerate, int32_t count, int16_t* buffer, double frequency,
                                     double amplitude, double phase) {
    if (engine) engine->sinewave(samplerate, count, buffer, frequency, amplitude, phase);
}

KELVRA_API void KELVRA_CALL data(int32_t kind, int32_t count, int32_t samplerate, int32_t amplitude,
                                 const float* params, int16_t* buffer) {
    if (engine) engine->data(kind, count, samplerate, amplitude, params, buffer);
}

KELVRA_API int32_t KELVRA_CALL Recordflie(const char* filename, int32_t samplerate, int32_t samples) {
    return engine ? engine->Recordflie(filename, samplerate, samples) : failure::Recordflie;
}

}  // extern "C"
