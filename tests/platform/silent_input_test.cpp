// An input device that delivers nothing: ALSA's default device reads from a
// FIFO that is held open and never written, so the device's reads block. A
// capture of it reports its failure and returns; it never reports success
// with samples it did not get. Each case runs in a child under a watchdog.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "kelvra.h"
#include "support/alsa_home.h"
#include "support/watched_child.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

struct SilentCase {
    const char* name;
    // Runs the capture; the failure it reports, empty when it behaved.
    std::string (*capture)(const TempFolder& folder);
};
void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

std::string recording_fails(const TempFolder&) {
    std::vector<int16_t> buffer(1536, 1);
    const int32_t status = recording(44100, 1536, buffer.data());
    return status != 0 ? "" : "recording returned 0 with samples the device never gave";
}

std::string recordflie_fails(const TempFolder& folder) {
    const std::string take = folder / "take.wav";
    const int32_t saved = Recordflie(take.c_str(), 44100, 512);
    return saved == 0 ? "" : "Recordflie returned " + std::to_string(saved) + " for a take the device never gave";
}

class SilentInput : public ::testing::TestWithParam<SilentCase> {
protected:
    TempFolder folder;
};

TEST_P(SilentInput, CaptureReturnsItsFailure) {
    const SilentCase& c = GetParam();
    const ChildOutcome out = run_watched(10s, [&](ChildReport& report) {
        const std::string input = folder / "input.fifo";
        if (mkfifo(input.c_str(), 0600) != 0) return report.fail("no FIFO");
        // Held open for writing by this process, and never written.
        if (open(input.c_str(), O_RDWR) < 0) return report.fail("no FIFO");
        const AlsaHome home(folder, file_device(folder / "played.raw", input));
        const CurrentDirectory in_folder(folder.path());
        const std::string failure = c.capture(folder);
        if (!failure.empty()) report.fail(failure);
    });
    // A capture waits at most a few seconds for samples that do not come.
    EXPECT_EQ(out.status, 0) << c.name << " (-1: still capturing after 10 s, killed)";
    EXPECT_EQ(out.failures, "");
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentInput,
                         ::testing::Values(SilentCase{"Recording", recording_fails},
                                           SilentCase{"Recordflie", recordflie_fails}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
