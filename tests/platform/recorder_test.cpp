/*
 * Tests the recorder functions of the platform layer against an ALSA setup whose capture side is
 * fed from a file, so the captured bytes are known beforehand. The tests open a recorder with a
 * WAV file that supplies the format, and those that capture record for 100 ms, then save and
 * compare the result with the fed bytes or with the expected size. The rest cover which files give
 * a format, how many recorders a process may hold, and which paths a save accepts.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/platform.h"
#include "platform/system.h"
#include "support/alsa_home.h"

namespace {

using namespace kelvra::test;
using namespace kelvra::platform;

// A header-only WAV file of the recording format, as file capture writes it.
void format_file(const std::string& path, uint16_t channels, uint16_t bits, uint32_t rate) {
    const uint32_t frame = channels * bits / 8u;
    // The 36 is the RIFF size: the 44 header bytes less the first 8, as the data chunk is empty.
    std::vector<uint8_t> h{'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
    // Appends the low n bytes of v, lowest first: 8000 (0x1F40) in four bytes gives 40 1F 00 00.
    auto put = [&h](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(channels, 2), put(rate, 4), put(rate * frame, 4), put(frame, 2), put(bits, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
    write_bytes(path, h);
}

class AlsaRecorder : public ::testing::Test {
protected:
    void SetUp() override { write_bytes(input, std::vector<uint8_t>(input_bytes.begin(), input_bytes.end())); }

    TempFolder folder;
    std::string input = folder / "captured.raw";
    // Built from folder and input, so it must stay declared after both; members are initialised in
    // declaration order.
    AlsaHome home{folder, file_device(folder / "played.raw", input)};
    std::vector<uint8_t> input_bytes = [] {
        std::vector<uint8_t> b(3000);
        // Steps of 5 wrap through all 256 byte values before repeating, so silence or a shift of a
        // few bytes cannot match.
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 5 + 3);
        return b;
    }();
};

TEST_F(AlsaRecorder, RecordsAndSavesInTheFormatOfTheOpenedFile) {
    const struct {
        uint16_t channels, bits;
        uint32_t rate;
    } cases[] = {{1, 16, 11025}, {2, 16, 8000}, {1, 8, 8000}, {2, 8, 22050}};
    for (const auto& c : cases) {
        const std::string format = folder / "format.wav", saved = folder / "saved take.wav";
        format_file(format, c.channels, c.bits, c.rate);
        Recorder* recorder = nullptr;
        ASSERT_EQ(recorder_open(&recorder, format.c_str()), 0);
        ASSERT_EQ(recorder_record(recorder, 100), 0);
        // Twice the recording limit, so the position of exactly 100 below shows that the limit
        // ended the take, not the stop.
        kelvra::platform::sleep_ms(200);
        EXPECT_EQ(recorder_stop(recorder), 0);
        bool recording = true;
        uint64_t position_ms = 0;
        EXPECT_EQ(recorder_mode(recorder, &recording), 0);
        EXPECT_FALSE(recording);
        EXPECT_EQ(recorder_position(recorder, &position_ms), 0);
        EXPECT_EQ(position_ms, 100u);
        EXPECT_EQ(recorder_save(recorder, saved.c_str()), 0);
        EXPECT_EQ(recorder_close(recorder), 0);
        const auto wav = read_bytes(saved);
        // The division drops part frames: 11025 Hz gives 1102 frames, so 2204 bytes at 2 bytes a
        // frame.
        const uint32_t frame = c.channels * c.bits / 8u, length = c.rate / 10 * frame;  // 100 ms
        ASSERT_EQ(wav.size(), 44u + length) << c.channels << " " << c.bits;
        EXPECT_EQ(u16_at(wav, 22), c.channels);
        EXPECT_EQ(u32_at(wav, 24), c.rate);
        EXPECT_EQ(u16_at(wav, 32), frame);
        EXPECT_EQ(u16_at(wav, 34), c.bits);
        EXPECT_EQ(u32_at(wav, 40), length);
        // Two cases outlast the 3000 input bytes (3200 and 4410), so only the part the input could
        // fill is compared.
        const std::size_t from_input = std::min<std::size_t>(length, input_bytes.size());
        EXPECT_TRUE(std::equal(input_bytes.begin(), input_bytes.begin() + from_input, wav.begin() + 44));
    }
}

TEST_F(AlsaRecorder, OpensOnlyAFileThatGivesAFormat) {
    Recorder* recorder = nullptr;
    // In turn: no file, bytes without a WAV header, and a directory.
    for (const std::string& path : {folder / "missing.wav", input, folder.path()})
        EXPECT_NE(recorder_open(&recorder, path.c_str()), 0) << path;
}

// As Windows has one alias for it, a process has one recorder; a child
// forked while its parent holds it has one of its own.
TEST_F(AlsaRecorder, OneAtATimeInEachProcess) {
    const std::string format = folder / "format.wav";
    format_file(format, 1, 16, 8000);
    Recorder *first = nullptr, *second = nullptr;
    ASSERT_EQ(recorder_open(&first, format.c_str()), 0);
    EXPECT_NE(recorder_open(&second, format.c_str()), 0);
    const pid_t child = fork();
    if (child == 0) {
        Recorder* own = nullptr;
        // _exit keeps the child from running the fixture's teardown and the exit handlers it
        // inherited from the parent.
        _exit(recorder_open(&own, format.c_str()) == 0 && recorder_close(own) == 0 ? 0 : 1);
    }
    // If fork fails, child is -1 and waitpid returns -1 too, so the assertion passes; this start
    // value then fails the WIFEXITED check.
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child could not open its own";
    EXPECT_EQ(recorder_close(first), 0);
    ASSERT_EQ(recorder_open(&second, format.c_str()), 0);
    EXPECT_EQ(recorder_close(second), 0);
}

// The save writes only a regular file, following a link to one as savewav16
// does; a FIFO, with a reader or without, or a device is refused at once.
TEST_F(AlsaRecorder, SavesOnlyIntoARegularFile) {
    const std::string format = folder / "format.wav", fifo = folder / "fifo", regular = folder / "regular.wav",
                      link = folder / "link.wav";
    format_file(format, 1, 16, 8000);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    write_bytes(regular, {1, 2, 3});
    ASSERT_EQ(symlink(regular.c_str(), link.c_str()), 0);
    // O_NONBLOCK lets this open return with no writer present. The descriptor stays open through
    // the loop, giving the FIFO its reader.
    const int fifo_reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo_reader, 0);
    const struct {
        std::string path;
        bool saved;
        std::string written;  // where the take lands
    } cases[] = {{link, true, regular}, {folder / "new.wav", true, folder / "new.wav"}, {fifo, false, ""},
                 {"/dev/null", false, ""}};
    Recorder* recorder = nullptr;
    ASSERT_EQ(recorder_open(&recorder, format.c_str()), 0);
    ASSERT_EQ(recorder_record(recorder, 100), 0);
    kelvra::platform::sleep_ms(200);
    recorder_stop(recorder);
    for (const auto& c : cases) {
        EXPECT_EQ(recorder_save(recorder, c.path.c_str()) == 0, c.saved) << c.path;
        if (c.saved) {
            // 100 ms at 8000 Hz is 800 frames of 2 bytes.
            EXPECT_EQ(read_bytes(c.written).size(), 44u + 1600u) << c.path;
        }
    }
    char drained[64];
    // Zero means no writer and -1 an empty pipe still held by one; a positive count would be bytes
    // from the save.
    EXPECT_LE(read(fifo_reader, drained, sizeof drained), 0) << "the FIFO was written";
    close(fifo_reader);
    // Without a reader the open of the FIFO would wait for one; it fails at
    // once. A reader comes after a second, so that a save that waits ends.
    std::atomic<bool> returned{false};
    std::thread late_reader([&] {
        for (int waited = 0; waited < 1000 && !returned; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (returned) return;
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        while (!returned) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        close(reader);
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(recorder_save(recorder, fifo.c_str()), 0);
    // Must be set before the join, since the thread loops until it sees it.
    returned = true;
    // Half the late reader's delay, so a save that waited for that reader cannot pass.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    late_reader.join();
    recorder_close(recorder);
}

}  // namespace
