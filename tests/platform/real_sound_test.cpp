// Playback and capture through a real-time sound server: ALSA's default
// device goes to a private PulseAudio whose null sinks keep real time. The
// server comes from the environment (scripts/stage-audio.sh starts one):
//   KELVRA_TEST_PULSE_SERVER   its address
//   KELVRA_TEST_OUTPUT_MONITOR the monitor of the default sink, where playback arrives
//   KELVRA_TEST_INPUT_SINK     the sink whose monitor is the default source
// Without them the tests skip, unless KELVRA_TEST_REQUIRE_REAL_SOUND is set.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "kelvra.h"
#include "support/alsa_home.h"
#include "support/server_streams.h"
#include "support/tone_analysis.h"

namespace {

using namespace kelvra::test;
using namespace std::chrono_literals;

constexpr int32_t rate = server_rate;
constexpr std::size_t window = server_window;
constexpr double loud = 1000;               // rms of a window that holds sound
constexpr double tolerance = 0.03;          // frequencies within 3 %

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

class RealSound : public ::testing::Test {
protected:
    void SetUp() override {
        if (server.empty() || monitor.empty() || input_sink.empty()) {
            if (!env("KELVRA_TEST_REQUIRE_REAL_SOUND").empty()) FAIL() << "no sound server configured";
            GTEST_SKIP() << "no sound server configured";
        }
        pulse_server.emplace("PULSE_SERVER", server);
        home.emplace(folder, "pcm.!default { type pulse }\nctl.!default { type pulse }\n");
        in_folder.emplace(folder.path());
    }
    void TearDown() override {
        stopplay();
        if (!resume_output.empty()) std::system(resume_output.c_str());
    }

    // A mono WAV file of `seconds` of a tone at `hz`.
    std::string tone_file(const char* name, double hz, double seconds) {
        std::vector<int16_t> tone(static_cast<std::size_t>(seconds * rate));
        sinewave(rate, static_cast<int32_t>(tone.size()), tone.data(), hz, 10000, 0);
        const std::string path = folder / name;
        savewav16(path.c_str(), 1, rate, static_cast<int32_t>(tone.size()), tone.data(), tone.data());
        return path;
    }

    static double seconds_loud(const std::vector<Window>& w) {
        return 0.1 * std::count_if(w.begin(), w.end(), [](const Window& x) { return x.loud; });
    }
    static void expect_near_hz(double measured, double hz, const char* what) {
        EXPECT_NEAR(measured, hz, hz * tolerance) << what;
        std::printf("%s: %.1f Hz (wanted %.0f)\n", what, measured, hz);
    }
    // The frequency over the loud windows from `first` to `last`, skipping each edge.
    static double frequency_of(const std::vector<int16_t>& s, const std::vector<Window>& w, std::size_t first,
                               std::size_t last) {
        std::vector<int16_t> joined;
        for (std::size_t i = first; i <= last && i < w.size(); ++i)
            if (w[i].loud && i > first && i < last) joined.insert(joined.end(), s.begin() + i * window, s.begin() + (i + 1) * window);
        return joined.empty() ? 0 : frequency(joined, rate);
    }
    template <typename Call>
    static double milliseconds_taken(Call call) {
        const auto began = std::chrono::steady_clock::now();
        call();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count();
    }
    static std::pair<std::size_t, std::size_t> loud_span(const std::vector<Window>& w) {
        std::size_t first = w.size(), last = 0;
        for (std::size_t i = 0; i < w.size(); ++i)
            if (w[i].loud) first = std::min(first, i), last = i;
        return {first, last};
    }

    // An idle sink may be in the middle of a long block when a player starts;
    // a capture that flows says the sink has come round to the player's latency.
    void settle_source() {
        MonitorRecording source(input_sink + ".monitor");
        ASSERT_TRUE(source.wait_until_flowing());
    }

    static double ms_since(std::chrono::steady_clock::time_point t) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
    }

    std::string server = env("KELVRA_TEST_PULSE_SERVER");
    std::string monitor = env("KELVRA_TEST_OUTPUT_MONITOR");
    std::string input_sink = env("KELVRA_TEST_INPUT_SINK");
    TempFolder folder;
    std::optional<ScopedVariable> pulse_server;
    std::optional<AlsaHome> home;
    std::optional<CurrentDirectory> in_folder;
    std::string resume_output;  // the command that undoes a suspension, once there is one
};

TEST_F(RealSound, PlayfileSoundsOnceAtItsFrequencyInRealTime) {
    const std::string sound = tone_file("a440.wav", 440, 1.0);
    MonitorRecording heard(monitor);
    ASSERT_TRUE(heard.wait_until_flowing());
    const std::size_t mark = heard.size();
    const auto asked = std::chrono::steady_clock::now();
    ASSERT_NE(Playfile(sound.c_str(), 1), 0);
    std::printf("Playfile returned after %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
    std::this_thread::sleep_for(2500ms);
    const auto s = heard.since(mark);
    const auto w = windows(s, window, rate, loud);
    const auto [first, last] = loud_span(w);
    ASSERT_LT(first, w.size()) << "nothing was heard";
    std::printf("sound began %.1f s after the request and lasted %.1f s\n", first * 0.1, seconds_loud(w));
    EXPECT_NEAR(seconds_loud(w), 1.0, 0.25);
    EXPECT_LT(first * 0.1, 1.0);
    expect_near_hz(frequency_of(s, w, first, last), 440, "played once");
}

TEST_F(RealSound, LoopRepeatsUntilStopped) {
    const std::string sound = tone_file("a660.wav", 660, 0.25);
    MonitorRecording heard(monitor);
    ASSERT_TRUE(heard.wait_until_flowing());
    const std::size_t mark = heard.size();
    ASSERT_NE(Playfile(sound.c_str(), 0), 0);
    std::this_thread::sleep_for(2000ms);
    EXPECT_NE(stopplay(), 0);
    const std::size_t stopped = heard.size();
    std::this_thread::sleep_for(1000ms);
    const auto s = heard.since(mark);
    const auto w = windows(s, window, rate, loud);
    const auto [first, last] = loud_span(w);
    ASSERT_LT(first, w.size()) << "nothing was heard";
    std::printf("loop sounded %.1f s of the 2 s before the stop\n", seconds_loud(w));
    EXPECT_GT(seconds_loud(w), 1.4);  // many times the quarter-second file
    expect_near_hz(frequency_of(s, w, first, last), 660, "looped");
    // Silent from shortly after the stop on.
    const std::size_t quiet_from = (stopped - mark) / window + 4;
    for (std::size_t i = quiet_from; i < w.size(); ++i) EXPECT_FALSE(w[i].loud) << "window " << i;
}

TEST_F(RealSound, NewRequestReplacesTheLoop) {
    const std::string low = tone_file("low.wav", 440, 0.5), high = tone_file("high.wav", 880, 1.0);
    MonitorRecording heard(monitor);
    ASSERT_TRUE(heard.wait_until_flowing());
    const std::size_t mark = heard.size();
    ASSERT_NE(Playfile(low.c_str(), 0), 0);
    std::this_thread::sleep_for(1200ms);
    const std::size_t replaced = heard.size();
    ASSERT_NE(Playfile(high.c_str(), 1), 0);
    std::this_thread::sleep_for(2000ms);
    const auto s = heard.since(mark);
    const auto w = windows(s, window, rate, loud);
    const std::size_t switch_at = (replaced - mark) / window;
    std::size_t low_windows = 0, high_windows = 0, low_after_high = 0;
    bool high_seen = false;
    for (const auto& x : w) {
        if (!x.loud) continue;
        const bool is_low = std::fabs(x.hz - 440) < 440 * 0.05, is_high = std::fabs(x.hz - 880) < 880 * 0.05;
        low_windows += is_low;
        high_windows += is_high;
        high_seen = high_seen || is_high;
        low_after_high += high_seen && is_low;
    }
    std::printf("440 Hz windows %zu, then 880 Hz windows %zu\n", low_windows, high_windows);
    EXPECT_GE(low_windows, 7u);   // about 1.2 s of the loop
    EXPECT_GE(high_windows, 7u);  // about 1 s of the new sound
    EXPECT_EQ(low_after_high, 0u);
    // The new sound plays once: silent at the end.
    for (std::size_t i = switch_at + 16; i < w.size(); ++i) EXPECT_FALSE(w[i].loud) << "window " << i;
}

TEST_F(RealSound, StopplayFromAnotherThreadCutsASoundShort) {
    const std::string sound = tone_file("long.wav", 550, 3.0);
    MonitorRecording heard(monitor);
    ASSERT_TRUE(heard.wait_until_flowing());
    const std::size_t mark = heard.size();
    ASSERT_NE(Playfile(sound.c_str(), 1), 0);
    std::this_thread::sleep_for(500ms);
    int32_t stopped = 0;
    std::thread([&] { stopped = stopplay(); }).join();
    EXPECT_NE(stopped, 0);
    std::this_thread::sleep_for(1500ms);
    const auto w = windows(heard.since(mark), window, rate, loud);
    std::printf("stopped after 0.5 s: %.1f s sounded\n", seconds_loud(w));
    EXPECT_GE(seconds_loud(w), 0.2);
    EXPECT_LE(seconds_loud(w), 1.2);
}

// A once-played sound shorter than the device's buffer must not hold up the
// request that stops or replaces it, however short it is.
TEST_F(RealSound, StopAndReplaceAfterAShortSoundReturnAtOnce) {
    for (const int32_t frames : {400, 1}) {
        std::vector<int16_t> tone(frames);
        sinewave(8000, frames, tone.data(), 440, 10000, 0);
        const std::string sound = folder / "short.wav";
        ASSERT_EQ(savewav16(sound.c_str(), 1, 8000, frames, tone.data(), tone.data()), 1);
        double worst_stop = 0, worst_replace = 0;
        for (int round = 0; round < 10; ++round) {
            ASSERT_NE(Playfile(sound.c_str(), 1), 0);
            std::this_thread::sleep_for(20ms);  // the whole sound is with the device by now
            worst_stop = std::max(worst_stop, milliseconds_taken([] { stopplay(); }));
            ASSERT_NE(Playfile(sound.c_str(), 1), 0);
            std::this_thread::sleep_for(20ms);
            worst_replace = std::max(worst_replace, milliseconds_taken([&] { Playfile(sound.c_str(), 1); }));
        }
        std::printf("after a %d-frame sound: stopplay returned after %.1f ms, the next Playfile after %.1f ms (worst of 10)\n",
                    frames, worst_stop, worst_replace);
        EXPECT_LT(worst_stop, 100) << frames << " frames";
        EXPECT_LT(worst_replace, 100) << frames << " frames";
    }
}

// Ending a sound without a drain must not cut its tail. The sound ends in
// 20 ms at three times its loudness, and all of that reaches the output. (Its
// start is no measure: the server may mix a new sound in a little late.)
TEST_F(RealSound, AOncePlayedSoundPlaysToItsLastSample) {
    constexpr int32_t sound_rate = 8000, tail_frames = 160;
    for (const int32_t frames : {400, 2400}) {  // 50 ms, shorter than the device's buffer; 300 ms
        std::vector<int16_t> tone(frames);
        sinewave(sound_rate, frames, tone.data(), 440, 8000, 0);
        for (int32_t i = frames - tail_frames; i < frames; ++i) tone[i] = static_cast<int16_t>(tone[i] * 3);
        const std::string sound = folder / "short.wav";
        ASSERT_EQ(savewav16(sound.c_str(), 1, sound_rate, frames, tone.data(), tone.data()), 1);
        MonitorRecording heard(monitor);
        ASSERT_TRUE(heard.wait_until_flowing());
        const std::size_t mark = heard.size();
        ASSERT_NE(Playfile(sound.c_str(), 1), 0);
        std::this_thread::sleep_for(1000ms);
        const auto s = heard.since(mark);
        const auto in_tail = [](int16_t x) { return std::abs(x) > 16000; };
        const auto first = std::find_if(s.begin(), s.end(), in_tail);
        ASSERT_NE(first, s.end()) << "the tail was not heard";
        const auto last = std::find_if(s.rbegin(), s.rend(), in_tail).base();
        const double tail_ms = 1000.0 * double(last - first) / rate;
        std::printf("the last 20 ms of a %d-frame sound: %.1f ms sounded\n", frames, tail_ms);
        // Its peaks above the threshold span 18.7 ms of the 20.
        EXPECT_NEAR(tail_ms, 18.7, 2) << frames << " frames";
    }
}

// An output the server keeps suspended takes nothing: the sound stalls, and
// still no request waits on it.
TEST_F(RealSound, ASuspendedOutputHoldsUpNoRequest) {
    const std::string sink = monitor.substr(0, monitor.rfind(".monitor"));
    ASSERT_EQ(std::system(("pactl suspend-sink " + sink + " 1").c_str()), 0);
    resume_output = "pactl suspend-sink " + sink + " 0";
    std::vector<int16_t> tone(400);
    sinewave(8000, 400, tone.data(), 440, 10000, 0);
    const std::string short_sound = folder / "short.wav", long_sound = tone_file("long.wav", 440, 3.0);
    ASSERT_EQ(savewav16(short_sound.c_str(), 1, 8000, 400, tone.data(), tone.data()), 1);
    double worst = 0;
    for (int round = 0; round < 10; ++round) {
        for (const std::string& sound : {short_sound, long_sound}) {
            worst = std::max(worst, milliseconds_taken([&] { EXPECT_NE(Playfile(sound.c_str(), 1), 0); }));
            std::this_thread::sleep_for(50ms);
            worst = std::max(worst, milliseconds_taken([&] { EXPECT_NE(Playfile(sound.c_str(), 1), 0); }));
            std::this_thread::sleep_for(50ms);
            worst = std::max(worst, milliseconds_taken([] { EXPECT_NE(stopplay(), 0); }));
        }
    }
    std::printf("with the output suspended, requests returned after %.1f ms (worst of 60)\n", worst);
    EXPECT_LT(worst, 100);
}

// A player at the server's default latency keeps the sink rendering far
// ahead, which is when a server may open a capture with silence of its own.
constexpr int default_latency = 0;

// The samples before the tone: a sample near a zero crossing may be quiet, two in a row are not.
std::size_t samples_before_tone(const std::vector<int16_t>& s) {
    std::size_t i = 0;
    while (i + 1 < s.size() && std::abs(s[i]) < 300 && std::abs(s[i + 1]) < 300) ++i;
    return i;
}

TEST_F(RealSound, RecordingIsTheToneOfTheDefaultSourceFromItsFirstSample) {
    for (const int latency_ms : {20, default_latency}) {
        ToneIntoSource tone(input_sink, 1000, latency_ms);
        std::this_thread::sleep_for(700ms);
        if (latency_ms != default_latency) settle_source();
        for (int call = 0; call < 5; ++call) {
            std::vector<int16_t> buffer(1536);
            const auto began = std::chrono::steady_clock::now();
            ASSERT_EQ(recording(44100, 1536, buffer.data()), 0);
            const double took = ms_since(began);
            const std::size_t before = samples_before_tone(buffer);
            std::printf("recording, player latency %d ms: tone from sample %zu, returned after %.1f ms\n", latency_ms,
                        before, took);
            EXPECT_EQ(before, 0u) << "player latency " << latency_ms << " call " << call << ", first samples "
                                  << buffer[0] << " " << buffer[1] << " " << buffer[2] << " " << buffer[3];
            EXPECT_GT(rms(buffer.data(), buffer.size()), loud);
            // The designed wait is 46 ms. A sink far ahead may hold back the
            // source's first frames for up to its whole latency, on any client.
            if (latency_ms != default_latency) {
                EXPECT_LT(took, 46 + 150) << "call " << call;
            }
        }
        std::vector<int16_t> buffer(1536);
        ASSERT_EQ(recording(44100, 1536, buffer.data()), 0);
        expect_near_hz(frequency(buffer, 44100), 1000, "recording at 44100");
    }
}

TEST_F(RealSound, RecordflieSavesTheToneOfTheDefaultSourceForTheTimeItWaits) {
    for (const int latency_ms : {20, default_latency}) {
        ToneIntoSource tone(input_sink, 1000, latency_ms);
        std::this_thread::sleep_for(700ms);
        if (latency_ms != default_latency) settle_source();
        const std::string target = folder / "take.wav";
        // What the server hands a client of its own that starts with the take.
        MonitorRecording reference(input_sink + ".monitor");
        const auto began = std::chrono::steady_clock::now();
        ASSERT_EQ(Recordflie(target.c_str(), 44100, 22050), 1);
        const double took = ms_since(began) / 1000;
        const double served = reference.size() / 44100.0;
        std::vector<int16_t> take(10 * 44100);
        int32_t channels = 0, samplerate = 0, frames = 0;
        ASSERT_EQ(openwav(target.c_str(), &channels, &samplerate, &frames, static_cast<int32_t>(take.size()),
                          take.data(), take.data()),
                  1);
        EXPECT_EQ(channels, 1);
        EXPECT_EQ(samplerate, 44100);
        take.resize(frames);
        const double held = frames / 44100.0;
        std::printf("Recordflie, player latency %d ms, took %.2f s and saved %.2f s (%.0f %% of 2.5 s; the server "
                    "served %.2f s to a client of its own); tone from sample %zu\n",
                    latency_ms, took, held, held / 2.5 * 100, served, samples_before_tone(take));
        // Two seconds of lead and half a second of length; of these, a sink far
        // ahead may keep back what it rendered before the take, from every client.
        if (latency_ms != default_latency) {
            EXPECT_GE(held, 0.9 * 2.5);
        }
        EXPECT_GE(held, served - 0.1 * 2.5);
        EXPECT_LE(held, 2.6);
        if (frames < 44100 / 10) continue;
        // Within a millisecond: a resampling server may ring ahead of a tone that starts at once.
        EXPECT_LT(samples_before_tone(take), 44u);
        const std::vector<int16_t> middle(take.begin() + take.size() / 4, take.end() - take.size() / 4);
        EXPECT_GT(rms(middle.data(), middle.size()), loud);
        expect_near_hz(frequency(middle, 44100), 1000, "Recordflie at 44100");
    }
    EXPECT_EQ(read_bytes(folder / "temp.wav").size(), 44u);
}

// Encodings beyond 16-bit PCM, written by libsndfile: as stored, converted by
// the server, or decoded first when the device refuses them.
struct Encoding {
    const char* name;
    int format, channels, rate;
    double hz;
};
void PrintTo(const Encoding& e, std::ostream* os) { *os << e.name; }

class RealSoundEncodings : public RealSound, public ::testing::WithParamInterface<Encoding> {};

TEST_P(RealSoundEncodings, PlayfileSoundsAtTheFilesFrequency) {
    const Encoding& e = GetParam();
    const std::string path = folder / "encoded.wav";
    SF_INFO info{};
    info.samplerate = e.rate;
    info.channels = e.channels;
    info.format = e.format;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(out, nullptr) << sf_strerror(nullptr);
    std::vector<double> tone(static_cast<std::size_t>(e.rate * e.channels * 6 / 10));  // 0.6 s
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3 * std::sin(2 * M_PI * e.hz * double(i / e.channels) / e.rate);
    sf_writef_double(out, tone.data(), static_cast<sf_count_t>(tone.size() / e.channels));
    ASSERT_EQ(sf_close(out), 0);

    MonitorRecording heard(monitor);
    ASSERT_TRUE(heard.wait_until_flowing());
    const std::size_t mark = heard.size();
    ASSERT_EQ(Playfile(path.c_str(), 1), 1);
    std::this_thread::sleep_for(1800ms);
    const auto s = heard.since(mark);
    const auto w = windows(s, window, rate, loud);
    const auto [first, last] = loud_span(w);
    ASSERT_LT(first, w.size()) << "nothing was heard";
    EXPECT_NEAR(seconds_loud(w), 0.6, 0.25);
    expect_near_hz(frequency_of(s, w, first, last), e.hz, e.name);
}

INSTANTIATE_TEST_SUITE_P(
    Files, RealSoundEncodings,
    ::testing::Values(Encoding{"Pcm24Stereo", SF_FORMAT_WAV | SF_FORMAT_PCM_24, 2, 48000, 523.25},
                      Encoding{"Float64Mono", SF_FORMAT_WAV | SF_FORMAT_DOUBLE, 1, 22050, 587.33},
                      Encoding{"ImaAdpcmMono", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 44100, 659.25},
                      Encoding{"SixChannelPcm16", SF_FORMAT_WAVEX | SF_FORMAT_PCM_16, 6, 48000, 698.46}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
