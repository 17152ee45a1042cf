#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/alsa_home.h"
#include "support/forked_child.h"

namespace {

using namespace kelvra::test;
using PlayfileFunction = int32_t (*)(const char*, int32_t);

// Loads the library and starts `sound` looping; null when that fails.
void* load_and_loop(const std::string& sound) {
    void* library = dlopen(KELVRA_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) return nullptr;
    auto play = reinterpret_cast<PlayfileFunction>(dlsym(library, "Playfile"));
    if (!play || play(sound.c_str(), 0) == 0) {
        dlclose(library);
        return nullptr;
    }
    return library;
}

class Unload : public ::testing::Test {
protected:
    TempFolder folder;
    AlsaHome home{folder, null_device()};
    void SetUp() override {
        const std::vector<uint8_t> header{'R', 'I', 'F', 'F', 36 + 200, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                          16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x80, 0x3E, 0, 0,
                                          2, 0, 16, 0, 'd', 'a', 't', 'a', 200, 0, 0, 0};
        std::vector<uint8_t> file = header;
        file.resize(header.size() + 200, 0x30);
        write_bytes(sound, file);
    }
    std::string sound = folder / "loop.wav";
};

TEST_F(Unload, DlcloseWhileALoopPlaysStopsIt) {
    for (int round = 0; round < 3; ++round) {
        void* library = load_and_loop(sound);
        ASSERT_NE(library, nullptr) << dlerror();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(dlclose(library), 0);
    }
}

TEST_F(Unload, ProcessExitWhileALoopPlaysEndsCleanly) {
    for (bool unload_first : {false, true}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            void* library = load_and_loop(sound);
            if (!library) _exit(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (unload_first) dlclose(library);
            std::exit(0);
        }
        EXPECT_EQ(wait_for_child(child, std::chrono::seconds(20)), 0) << "unload first: " << unload_first;
    }
}

}  // namespace
