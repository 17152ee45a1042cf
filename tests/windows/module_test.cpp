// kelvra.dll as a host binds it, 32- or 64-bit: loaded by name, each
// function found by name and by ordinal, and no other names exported.
#include <gtest/gtest.h>
#include <windows.h>

#include "loaded_module.h"

namespace {

// Checks the export table of kelvra.dll by looking functions up through the one module handle that
// library() loads and keeps. A table pairs names with ordinals, and the tests cover both
// directions: listed pairs must resolve and agree, while unlisted ordinals and names must give
// null.
struct Export {
    const char* name;
    WORD ordinal;
};

const Export exports[] = {
    {"openwav", 1},
    {"savewav16", 2},
    {"stopplay", 3},
    {"Playfile", 4},
    {"playmono", 5},
    {"playstero", 6},
    {"recording", 7},
    {"sinewave", 8},
    {"data", 10},
    {"Recordflie", 11},
};

TEST(Module, LoadsUnderItsName) {
    ASSERT_NE(library(), nullptr);
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(library(), path, sizeof path);
    // The file name is 10 characters, so a longer path keeps path + length - 10 inside the buffer;
    // a failed call returns 0 and stops here.
    ASSERT_GT(length, 10u);
    EXPECT_STRCASEEQ(path + length - 10, "kelvra.dll");
}

TEST(Module, EachNameResolvesToTheFunctionOfItsOrdinal) {
    for (const Export& e : exports) {
        const void* named = by_name(e.name);
        // Without this, two failed lookups would compare equal as null below.
        EXPECT_NE(named, nullptr) << e.name;
        EXPECT_EQ(named, by_ordinal(e.ordinal)) << e.name << " @" << e.ordinal;
    }
}

TEST(Module, OrdinalNineAndOrdinalsBeyondElevenResolveToNothing) {
    // Null is the expected answer here, so a failed load would otherwise look like success.
    ASSERT_NE(library(), nullptr);
    EXPECT_EQ(by_ordinal(9), nullptr);
    EXPECT_EQ(by_ordinal(12), nullptr);
    EXPECT_EQ(by_ordinal(100), nullptr);
}

TEST(Module, OtherFormsOfTheNamesAreNotExported) {
    ASSERT_NE(library(), nullptr);
    // GetProcAddress matches case exactly. The @ suffix is the stdcall argument size: sinewave
    // takes three 4-byte arguments and three doubles, 12 + 24 = 36.
    for (const char* name : {"_sinewave@36", "sinewave@36", "_sinewave", "Sinewave", "SINEWAVE", "playfile",
                             "PlayFile", "recordflie", "playstereo", "Recordfile", "Data", "_data@24", "DllMain"})
        EXPECT_EQ(by_name(name), nullptr) << name;
}

}  // namespace
