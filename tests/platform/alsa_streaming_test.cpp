#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>

#include "kelvra.h"
#include "support/alsa_home.h"
#include "wavfile/wav_builder.h"

// A gigabyte file is streamed, never loaded: the player reads through it
// while the process's memory stays where it was.
namespace {

using namespace kelvra::test;

constexpr uint64_t gigabyte = uint64_t(1) << 30;

// A field of /proc/self/status (in kB) or /proc/self/io (in bytes).
uint64_t proc_value(const char* file, const std::string& key) {
    std::ifstream in(file);
    for (std::string k; in >> k;) {
        uint64_t value = 0;
        if (k == key && in >> value) return value;
    }
    return 0;
}

struct LargeFile {
    const char* name;
    std::vector<uint8_t> (*header)(uint32_t data_bytes);
};
void PrintTo(const LargeFile& f, std::ostream* os) { *os << f.name; }

std::vector<uint8_t> pcm24_header(uint32_t data_bytes) {
    return WavBuilder::riff(0xFFFFFFFFu)
        .chunk("fmt ", WavBuilder::fmt_payload(1, 2, 48000, 24))
        .text("data").u32(data_bytes)
        .bytes();
}

// IMA ADPCM, 256-byte blocks of 505 frames: zeros decode to silence.
std::vector<uint8_t> ima_adpcm_header(uint32_t data_bytes) {
    const uint32_t blocks = data_bytes / 256;
    return WavBuilder::riff(0xFFFFFFFFu)
        .chunk("fmt ", WavBuilder().u16(0x11).u16(1).u32(8000).u32(4055).u16(256).u16(4).u16(2).u16(505).bytes())
        .chunk("fact", WavBuilder().u32(blocks * 505).bytes())
        .text("data").u32(blocks * 256)
        .bytes();
}

class Streaming : public ::testing::TestWithParam<LargeFile> {};

TEST_P(Streaming, AGigabyteFilePlaysWithoutBeingLoaded) {
    TempFolder folder;
    AlsaHome home{folder, null_device()};
    const std::string path = folder / "large.wav";
    write_bytes(path, GetParam().header(static_cast<uint32_t>(gigabyte - 512)));
    std::filesystem::resize_file(path, gigabyte);  // sparse: no disk is used

    const uint64_t memory_before_kb = proc_value("/proc/self/status", "VmRSS:");
    const uint64_t read_before = proc_value("/proc/self/io", "rchar:");
    ASSERT_GT(memory_before_kb, 0u);
    ASSERT_EQ(Playfile(path.c_str(), 0), 1);
    // The null device takes samples as fast as they come: the player reads on and on.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (proc_value("/proc/self/io", "rchar:") - read_before < (32u << 20) && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint64_t memory_after_kb = proc_value("/proc/self/status", "VmRSS:");
    const uint64_t read = proc_value("/proc/self/io", "rchar:") - read_before;
    EXPECT_EQ(stopplay(), 1);

    EXPECT_GE(read, 32u << 20) << "the player did not read through the file";
    EXPECT_LT(memory_after_kb, memory_before_kb + 32 * 1024) << "memory grew while playing";
}

INSTANTIATE_TEST_SUITE_P(Files, Streaming,
                         ::testing::Values(LargeFile{"Pcm24", pcm24_header}, LargeFile{"ImaAdpcm", ima_adpcm_header}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
