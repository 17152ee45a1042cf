/*
 * Runs `openwav` on each corpus entry and compares its result with libsndfile's reading of the
 * same file. libsndfile is read first and checked against the entry, so a missing or wrong file
 * fails before `openwav` is judged. Entries marked as not readable must be refused with the
 * outputs left alone; the others must match sample for sample.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <ostream>
#include <string>
#include <vector>

#include "corpus/sndfile_reading.h"
#include "corpus/wav_corpus.h"
#include "wavfile/openwav_result.h"

// openwav on every corpus file against libsndfile's 16-bit reading of it.
namespace kelvra::test::corpus {

// GoogleTest picks this up to show a parameter by its name in messages.
void PrintTo(const Entry& e, std::ostream* os) { *os << e.name; }

namespace {

class WavCorpus : public ::testing::TestWithParam<Entry> {};

// openwav's 16-bit view of libsndfile's. The same, except that 8-bit
// samples are centred but not scaled, where libsndfile shifts them left by 8.
int16_t openwav_view(int16_t sndfile_sample, int subtype) {
    const bool eight_bit = subtype == SF_FORMAT_PCM_U8 || subtype == SF_FORMAT_PCM_S8;
    // An 8-bit sample of 192 is 64 once centred; libsndfile gives 64 * 256 = 16384, and the shift
    // brings back 64.
    return eight_bit ? static_cast<int16_t>(sndfile_sample >> 8) : sndfile_sample;
}

TEST_P(WavCorpus, OpenwavReadsWhatLibsndfileReads) {
    const Entry& e = GetParam();
    const std::string path = path_of(KELVRA_WAV_CORPUS_DIR, e);
    const SndfileReading expected = read_with_sndfile(path);
    ASSERT_TRUE(expected.opened) << path << " is missing or unreadable: it is made by the test WavCorpus.Generate";
    ASSERT_EQ(expected.info.channels, e.channels) << "the generator wrote another file than asked";
    ASSERT_EQ(expected.info.samplerate, e.rate);
    ASSERT_GE(expected.info.frames, frames);

    // The 16 spare elements keep the frame limit from cutting the file short and reveal writes
    // past its last frame.
    const auto capacity = static_cast<std::size_t>(expected.info.frames) + 16;
    const Read r = open_path(path, static_cast<int32_t>(capacity), capacity);
    if (!e.openwav_reads) {
        EXPECT_EQ(r.result, -1);
        EXPECT_EQ(r.channels, unset);
        EXPECT_EQ(r.frames, unset);
        EXPECT_EQ(r.left, std::vector<int16_t>(capacity, untouched));
        return;
    }
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.channels, e.channels);
    EXPECT_EQ(r.rate, e.rate);
    ASSERT_EQ(r.frames, expected.info.frames);

    const std::size_t ch = static_cast<std::size_t>(e.channels), n = static_cast<std::size_t>(r.frames);
    // Starting from the sentinel makes the whole-array comparisons cover the spare elements too,
    // and all of `right` for a mono file.
    std::vector<int16_t> left(capacity, untouched), right(capacity, untouched);
    for (std::size_t i = 0; i < n; ++i) {
        left[i] = openwav_view(expected.samples[i * ch], expected.subtype());
        if (ch == 2) right[i] = openwav_view(expected.samples[i * ch + 1], expected.subtype());
    }
    EXPECT_EQ(r.left, left) << "left holds the first channel of every frame";
    EXPECT_EQ(r.right, right) << "right holds the second channel of a stereo file, and is untouched otherwise";
}

INSTANTIATE_TEST_SUITE_P(Files, WavCorpus, ::testing::ValuesIn(entries()),
                         [](const auto& info) { return test_name(info.param); });

}  // namespace
}  // namespace kelvra::test::corpus
