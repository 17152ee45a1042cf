/*
 * Runs the library's play and record calls against ALSA setups that cannot give a device, checking
 * their results and that nothing reaches standard error. Each test writes its sound file before
 * the redirection starts, makes the calls, then reads the captured text, which also ends the
 * capture.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "kelvra.h"
#include "support/alsa_home.h"

namespace {

using namespace kelvra::test;

// Sends this process's standard error to a file for the test's length.
class CapturedStderr {
public:
    explicit CapturedStderr(const std::string& path) : path_(path), saved_(dup(2)) {
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Descriptor 2 itself is replaced, so messages that C libraries print are caught as well
        // as C++ streams; it keeps the file open after fd is closed.
        dup2(fd, 2);
        close(fd);
    }
    ~CapturedStderr() { restore(); }
    std::string text() {
        restore();
        const auto bytes = read_bytes(path_);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    void restore() {
        // Both text() and the destructor come here; the -1 set below makes the second pass do
        // nothing.
        if (saved_ < 0) return;
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    std::string path_;
    int saved_;
};

TEST(NoDevice, EverythingFailsAndNothingIsPrinted) {
    TempFolder folder;
    AlsaHome home(folder, missing_device());
    CurrentDirectory in_folder(folder.path());
    const std::string sound = folder / "sound.wav";
    const std::vector<int16_t> tone(100, 1000);
    // The file must be valid, or the zeros from Playfile below could come from a bad file.
    ASSERT_EQ(savewav16(sound.c_str(), 1, 8000, 100, tone.data(), tone.data()), 1);

    CapturedStderr err(folder / "stderr.txt");
    EXPECT_EQ(Playfile(sound.c_str(), 1), 0);
    EXPECT_EQ(Playfile(sound.c_str(), 0), 0);
    EXPECT_EQ(playmono(1, 8000, 100, tone.data()), -1);  // the deletion's result: the play was refused
    EXPECT_EQ(playstero(1, 8000, 100, tone.data(), tone.data()), 0);
    // Filled with 5 so that any sample written by the failed recording would show.
    std::vector<int16_t> buffer(16, 5);
    EXPECT_EQ(recording(44100, 16, buffer.data()), 3);
    EXPECT_EQ(buffer, std::vector<int16_t>(16, 5));
    EXPECT_EQ(Recordflie((folder / "out.wav").c_str(), 11025, 512), 0);
    EXPECT_FALSE(exists(folder / "out.wav"));
    EXPECT_EQ(err.text(), "");
}

TEST(NoDevice, BrokenConfigurationPrintsNothingEither) {
    TempFolder folder;
    AlsaHome home(folder, "pcm.!default { type nosuchplugin }\nthis is { not valid");
    const std::string sound = folder / "sound.wav";
    const std::vector<int16_t> tone(100, 1000);
    savewav16(sound.c_str(), 1, 8000, 100, tone.data(), tone.data());
    CapturedStderr err(folder / "stderr.txt");
    EXPECT_EQ(Playfile(sound.c_str(), 1), 0);
    std::vector<int16_t> buffer(16);
    EXPECT_EQ(recording(8000, 16, buffer.data()), 3);
    EXPECT_EQ(err.text(), "");
}

}  // namespace
