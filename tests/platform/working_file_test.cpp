/*
 * Plants links, a FIFO and a folder in turn at temp.wav and checks that Recordflie refuses each
 * one without touching what it leads to. The fixture makes a temporary folder the current
 * directory, so the relative name lands there, and sets up an ALSA file device with input to
 * capture. A refusal therefore cannot be put down to a missing recording source.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "kelvra.h"
#include "support/alsa_home.h"

namespace {

using namespace kelvra::test;

// Recordflie's working file, temp.wav in the current directory, is written
// only as a plain file of its own: whatever else is planted at that name
// fails the call at once, with nothing written and nothing recorded.
class WorkingFile : public ::testing::Test {
protected:
    void SetUp() override { write_bytes(input, std::vector<uint8_t>(8000, 1)); }

    // The order of the members matters: the folder comes first because the others build on its
    // path, and input precedes the device configuration that names it.
    TempFolder folder;
    std::string input = folder / "captured.raw";
    AlsaHome home{folder, file_device(folder / "played.raw", input)};
    CurrentDirectory in_folder{folder.path()};
    std::string take = folder / "take.wav", target = folder / "target.wav";
    const std::vector<uint8_t> original{1, 2, 3, 4};
};

TEST_F(WorkingFile, AnythingButAPlainFileAtItsNameFailsTheCall) {
    const struct {
        const char* what;
        int (*plant)(const char* target, const char* at);
    } cases[] = {
        {"a link to a file", [](const char* t, const char* at) { return symlink(t, at); }},
        {"a link to nowhere", [](const char*, const char* at) { return symlink("missing.wav", at); }},
        {"a hard link", [](const char* t, const char* at) { return link(t, at); }},
        {"a FIFO", [](const char*, const char* at) { return mkfifo(at, 0600); }},
        {"a folder", [](const char*, const char* at) { return mkdir(at, 0700); }},
    };
    for (const auto& c : cases) {
        // Rewritten for each case, so that a change made through one link cannot carry over to the
        // next.
        write_bytes(target, original);
        ASSERT_EQ(c.plant(target.c_str(), "temp.wav"), 0) << c.what;
        const auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(Recordflie(take.c_str(), 11025, 512), 0) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(500)) << c.what;
        EXPECT_EQ(read_bytes(target), original) << c.what;
        // Opening the dangling link with creation allowed would make this file.
        EXPECT_FALSE(exists(folder / "missing.wav")) << c.what;
        EXPECT_FALSE(exists(take)) << c.what;
        // Removes a link itself, not its target, and frees the name for the next plant, which
        // would fail if it were taken.
        std::filesystem::remove_all(folder / "temp.wav");
    }
}

}  // namespace
