// The standard calling convention of kelvra.dll on 32-bit Windows: each
// function, called through a pointer as a host declares it, removes exactly
// its own argument bytes from the stack.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "kelvra.h"
#include "loaded_module.h"
#include "popped_bytes.h"

namespace {

// The stack bytes a stdcall function of this type removes: each argument
// takes whole 32-bit slots.
template <class F>
struct ArgumentBytes;
template <class R, class... A>
struct ArgumentBytes<R(KELVRA_CALL*)(A...)> {
    static constexpr uint32_t value = (0u + ... + static_cast<uint32_t>((sizeof(A) + 3) / 4 * 4));
};

struct Export {
    const char* name;
    uint32_t argument_bytes;
};

// decltype does not bind the functions: this program links nothing of kelvra.
const Export exports[] = {
    {"openwav", ArgumentBytes<decltype(&openwav)>::value},
    {"savewav16", ArgumentBytes<decltype(&savewav16)>::value},
    {"stopplay", ArgumentBytes<decltype(&stopplay)>::value},
    {"Playfile", ArgumentBytes<decltype(&Playfile)>::value},
    {"playmono", ArgumentBytes<decltype(&playmono)>::value},
    {"playstero", ArgumentBytes<decltype(&playstero)>::value},
    {"recording", ArgumentBytes<decltype(&recording)>::value},
    {"sinewave", ArgumentBytes<decltype(&sinewave)>::value},
    {"data", ArgumentBytes<decltype(&data)>::value},
    {"Recordflie", ArgumentBytes<decltype(&Recordflie)>::value},
};

// Argument words in the order of the parameters.
struct Arguments {
    std::vector<uint32_t> words;
    Arguments& pointer(const void* p) {
        words.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)));
        return *this;
    }
    Arguments& integer(int32_t v) {
        words.push_back(static_cast<uint32_t>(v));
        return *this;
    }
    Arguments& real(double v) {
        uint32_t halves[2];
        std::memcpy(halves, &v, sizeof v);
        words.push_back(halves[0]);
        words.push_back(halves[1]);
        return *this;
    }
};

const Export& find_export(const char* name) {
    for (const Export& e : exports)
        if (std::strcmp(e.name, name) == 0) return e;
    ADD_FAILURE() << name;
    return exports[0];
}

// Calls the function `times` times and returns its last result; every call
// must remove exactly the argument bytes its declaration implies.
uint32_t call_repeatedly(const char* name, const Arguments& arguments, int times) {
    const Export& e = find_export(name);
    EXPECT_EQ(arguments.words.size() * 4, e.argument_bytes) << name << ": arguments do not match kelvra.h";
    const void* function = by_name(name);
    uint32_t result = 0;
    if (!function) {
        ADD_FAILURE() << name << " not found";
        return result;
    }
    for (int i = 0; i < times; ++i) {
        const uint32_t popped = popped_bytes(function, arguments.words.data(),
                                             static_cast<uint32_t>(arguments.words.size()), &result);
        if (popped != e.argument_bytes) {
            ADD_FAILURE() << name << " removed " << popped << " bytes, not " << e.argument_bytes;
            break;
        }
    }
    return result;
}

std::string temp_path(const char* name) {
    char folder[MAX_PATH + 1];
    const DWORD length = GetTempPathA(sizeof folder, folder);
    return std::string(folder, length) + name;
}

extern "C" __attribute__((noinline)) int __cdecl add_cdecl(int a, int b) { return a + b; }
extern "C" __attribute__((noinline)) int __stdcall add_stdcall(int a, int b) { return a + b; }

TEST(PoppedBytes, TellsTheConventionsApart) {
    const uint32_t words[2] = {40, 2};
    uint32_t result = 0;
    EXPECT_EQ(popped_bytes(reinterpret_cast<const void*>(&add_cdecl), words, 2, &result), 0u);
    EXPECT_EQ(result, 42u);
    EXPECT_EQ(popped_bytes(reinterpret_cast<const void*>(&add_stdcall), words, 2, &result), 8u);
    EXPECT_EQ(result, 42u);
}

// Every function, called many times through a stdcall pointer, leaves the
// stack as it found it, and its arguments arrive where it expects them.
TEST(CallingConvention, SynthesisFunctionsRemoveTheirArguments) {
    int16_t tone[4] = {};
    call_repeatedly("sinewave",
                    Arguments().integer(8000).integer(4).pointer(tone).real(1000.0).real(1000.0).real(0.0), 200);
    EXPECT_EQ(std::vector<int16_t>(tone, tone + 4), (std::vector<int16_t>{0, 707, 1000, 707}));

    const float params[2] = {1.0f, 0.0f};
    int16_t triangle[8] = {};
    call_repeatedly("data",
                    Arguments().integer(3).integer(8).integer(8).integer(100).pointer(params).pointer(triangle),
                    200);
    EXPECT_EQ(std::vector<int16_t>(triangle, triangle + 8),
              (std::vector<int16_t>{-100, -50, 0, 50, 100, 50, 0, -50}));
}

TEST(CallingConvention, WavFunctionsRemoveTheirArguments) {
    const std::string path = temp_path("kelvra-module-test.wav");
    const int16_t written[4] = {1, -2, 300, -32768};
    EXPECT_EQ(call_repeatedly("savewav16",
                              Arguments().pointer(path.c_str()).integer(1).integer(8000).integer(4).pointer(written)
                                  .pointer(written),
                              100),
              1u);

    int32_t channels = 0, rate = 0, frames = 0;
    int16_t left[8] = {}, right[8] = {};
    EXPECT_EQ(call_repeatedly("openwav",
                              Arguments().pointer(path.c_str()).pointer(&channels).pointer(&rate).pointer(&frames)
                                  .integer(8).pointer(left).pointer(right),
                              100),
              1u);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 8000);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(std::vector<int16_t>(left, left + 4), std::vector<int16_t>(written, written + 4));
    DeleteFileA(path.c_str());

    EXPECT_EQ(static_cast<int32_t>(call_repeatedly(
                  "openwav",
                  Arguments().pointer("no-such-file.wav").pointer(&channels).pointer(&rate).pointer(&frames)
                      .integer(8).pointer(left).pointer(right),
                  100)),
              -1);
}

TEST(CallingConvention, PlaybackFunctionsRemoveTheirArguments) {
    const std::string path = temp_path("kelvra-module-play.wav");
    const int16_t samples[4] = {0, 100, 0, -100};
    const auto save = reinterpret_cast<decltype(&savewav16)>(by_name("savewav16"));
    ASSERT_NE(save, nullptr);
    ASSERT_EQ(save(path.c_str(), 1, 8000, 4, samples, samples), 1);
    call_repeatedly("Playfile", Arguments().pointer(path.c_str()).integer(1), 20);
    call_repeatedly("playmono", Arguments().integer(1).integer(8000).integer(4).pointer(samples), 20);
    call_repeatedly("playstero",
                    Arguments().integer(1).integer(8000).integer(4).pointer(samples).pointer(samples), 20);
    call_repeatedly("stopplay", Arguments(), 50);
    DeleteFileA(path.c_str());
}

TEST(CallingConvention, CaptureFunctionsRemoveTheirArguments) {
    int16_t buffer[1] = {};
    // With or without an input device: 0 captured, 3 when none opens.
    const uint32_t status = call_repeatedly("recording", Arguments().integer(44100).integer(0).pointer(buffer), 3);
    EXPECT_TRUE(status == 0 || status == 3) << status;
    // A quote in the path is refused before any recording starts.
    EXPECT_EQ(call_repeatedly("Recordflie", Arguments().pointer("bad\"name.wav").integer(11025).integer(512), 100),
              0u);
}

}  // namespace
