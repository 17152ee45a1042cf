// The exported library without the engine it loads from its own folder (a
// copy of the library alone, say): it still loads, and every call returns
// its failure status and writes nothing, rather than reaching for an engine
// somewhere else.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "kelvra.h"
#include "support/temp_folder.h"

namespace {

using namespace kelvra::test;

template <typename Function>
Function* exported(void* library, const char* name) {
    return reinterpret_cast<Function*>(dlsym(library, name));
}

TEST(LibraryWithoutItsEngine, EveryCallReturnsItsFailureStatus) {
    TempFolder folder;
    const std::string alone = folder / "libkelvra.so.0";
    std::filesystem::copy_file(KELVRA_LIBRARY_PATH, alone);
    void* library = dlopen(alone.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();

    std::vector<int16_t> samples(800, 7);
    const std::string wav = folder / "tone.wav";
    EXPECT_EQ(exported<decltype(savewav16)>(library, "savewav16")(wav.c_str(), 1, 8000, 800, samples.data(), nullptr), 0);
    int32_t channels = 0, rate = 0, frames = 0;
    EXPECT_EQ(exported<decltype(openwav)>(library, "openwav")(wav.c_str(), &channels, &rate, &frames, 800,
                                                                samples.data(), nullptr),
              -1);
    EXPECT_EQ(exported<decltype(stopplay)>(library, "stopplay")(), 0);
    EXPECT_EQ(exported<decltype(Playfile)>(library, "Playfile")(wav.c_str(), 1), 0);
    EXPECT_EQ(exported<decltype(playmono)>(library, "playmono")(1, 8000, 800, samples.data()), 0);
    EXPECT_EQ(exported<decltype(playstero)>(library, "playstero")(1, 8000, 800, samples.data(), samples.data()), 0);
    EXPECT_EQ(exported<decltype(recording)>(library, "recording")(8000, 800, samples.data()), 3);
    EXPECT_EQ(exported<decltype(Recordflie)>(library, "Recordflie")(wav.c_str(), 8000, 800), 0);
    exported<decltype(sinewave)>(library, "sinewave")(8000, 800, samples.data(), 1000.0, 1000.0, 0.0);
    const float params[4] = {440.0f, 0, 0, 0};
    exported<decltype(data)>(library, "data")(0, 800, 8000, 1000, params, samples.data());
    EXPECT_EQ(samples, std::vector<int16_t>(800, 7));
    EXPECT_EQ(dlclose(library), 0);
}

}  // namespace
