#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kelvra.h"
#include "support/fake_backend.h"
#include "support/temp_folder.h"

namespace {

namespace fake = kelvra::platform::fake;

// Whatever the layer below throws, each function returns its failure status.
TEST(Exports, AnExceptionFromBelowBecomesTheFailureStatus) {
    kelvra::test::TempFolder folder;
    kelvra::test::CurrentDirectory in_folder(folder.path());
    std::vector<int16_t> samples(2048, 100);
    const std::string sound = folder / "sound.wav";
    const struct {
        const char* call;
        std::function<int32_t()> run;
        int32_t failure;
    } cases[] = {
        {"stopplay", [] { return stopplay(); }, 0},
        {"Playfile", [&] { return Playfile(sound.c_str(), 1); }, 0},
        {"playmono", [&] { return playmono(1, 8000, 4, samples.data()); }, 0},
        {"playstero", [&] { return playstero(0, 8000, 4, samples.data(), samples.data()); }, 0},
        {"recording", [&] { return recording(8000, 1536, samples.data()); }, 3},
        {"Recordflie", [&] { return Recordflie((folder / "take.wav").c_str(), 11025, 512); }, 0},
    };
    for (const auto& c : cases) {
        fake::reset();
        fake::state().private_folder = folder.path();
        fake::state().play_result = 9;  // a success no failure status equals
        fake::state().operations_throw = true;
        int32_t result = -99;
        EXPECT_NO_THROW(result = c.run()) << c.call;
        EXPECT_EQ(result, c.failure) << c.call;
    }
}

}  // namespace
