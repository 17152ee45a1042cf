/*
 * Drives the text command interface from open to close and checks both return codes and the bytes
 * of the saved file. A command goes in as one string and gives 0 when accepted, nonzero when
 * refused. A take follows a fixed order: open a WAV file under an alias, record, stop, save,
 * close, with the opened file's header setting the format of the capture. Captured samples come
 * from a file of known bytes, so a saved take can be compared with its source.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "platform/system.h"
#include "support/alsa_home.h"

namespace {

using namespace kelvra::test;
using kelvra::platform::send_command;

int send(const std::string& command) { return send_command(command.c_str(), nullptr, 0); }

// A header-only WAV file of the recording format, as file capture writes it.
void format_file(const std::string& path, uint16_t channels, uint16_t bits, uint32_t rate) {
    const uint32_t frame = channels * bits / 8u;
    // The size field is 36 because it leaves out its own 8 leading bytes of the 44-byte header;
    // the closing 1 is the PCM format tag.
    std::vector<uint8_t> h{'R', 'I', 'F', 'F', 36, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0};
    // Appends the low n bytes of v, lowest first, as WAV needs: 8000 in four bytes becomes 40 1F
    // 00 00 in hex.
    auto put = [&h](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) h.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(channels, 2), put(rate, 4), put(rate * frame, 4), put(frame, 2), put(bits, 2);
    h.insert(h.end(), {'d', 'a', 't', 'a', 0, 0, 0, 0});
    write_bytes(path, h);
}

class CommandInterpreter : public ::testing::Test {
protected:
    // Runs after all members are constructed, so input_bytes is filled although it is declared
    // last.
    void SetUp() override { write_bytes(input, std::vector<uint8_t>(input_bytes.begin(), input_bytes.end())); }

    TempFolder folder;
    std::string input = folder / "captured.raw";
    AlsaHome home{folder, file_device(folder / "played.raw", input)};
    std::vector<uint8_t> input_bytes = [] {
        std::vector<uint8_t> b(3000);
        for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 5 + 3);
        return b;
    }();
};

TEST_F(CommandInterpreter, RecordsAndSavesInTheFormatOfTheOpenedFile) {
    const struct {
        uint16_t channels, bits;
        uint32_t rate;
    } cases[] = {{1, 16, 11025}, {2, 16, 8000}, {1, 8, 8000}, {2, 8, 22050}};
    for (const auto& c : cases) {
        const std::string format = folder / "format.wav", saved = folder / "saved take.wav";
        format_file(format, c.channels, c.bits, c.rate);
        ASSERT_EQ(send("open " + format + " alias Take"), 0);
        ASSERT_EQ(send("record take from 0 to 100"), 0);  // aliases ignore case
        // Twice the 100 ms range, so that the stop comes after its end.
        kelvra::platform::sleep_ms(200);
        EXPECT_EQ(send("stop take"), 0);
        EXPECT_EQ(send("save take \"" + saved + "\""), 0);
        EXPECT_EQ(send("close take"), 0);
        const auto wav = read_bytes(saved);
        // The division comes first, keeping whole frames: 11025 / 10 gives 1102 frames, 2204 bytes
        // in 16-bit mono.
        const uint32_t frame = c.channels * c.bits / 8u, length = c.rate / 10 * frame;  // 100 ms
        ASSERT_EQ(wav.size(), 44u + length) << c.channels << " " << c.bits;
        EXPECT_EQ(u16_at(wav, 22), c.channels);
        EXPECT_EQ(u32_at(wav, 24), c.rate);
        EXPECT_EQ(u16_at(wav, 32), frame);
        EXPECT_EQ(u16_at(wav, 34), c.bits);
        EXPECT_EQ(u32_at(wav, 40), length);
        // Two cases outrun the 3000 input bytes, such as 3200 for 16-bit stereo at 8000; what lies
        // past the input is not compared.
        const std::size_t from_input = std::min<std::size_t>(length, input_bytes.size());
        EXPECT_TRUE(std::equal(input_bytes.begin(), input_bytes.begin() + from_input, wav.begin() + 44));
    }
}

TEST_F(CommandInterpreter, RefusesWhatItDoesNotKnow) {
    const std::string format = folder / "format.wav";
    format_file(format, 1, 16, 8000);
    for (const std::string& command :
         {std::string(""), std::string("play capture"), "open " + format, "open " + format + " as capture",
          std::string("record nobody from 0 to 10"), std::string("stop nobody"), std::string("close nobody"),
          "open " + folder.path() + "/missing.wav alias capture", "open " + input + " alias capture",
          std::string("save \"unterminated")})
        EXPECT_NE(send(command), 0) << command;
    // Succeeds only if the refused opens above left the alias free.
    ASSERT_EQ(send("open " + format + " alias capture"), 0);
    EXPECT_NE(send("open " + format + " alias capture"), 0);  // the alias is taken
    for (const char* command : {"record capture from x to 10", "record capture from 20 to 10",
                                       "record capture from 10", "record capture from 5000 to 6000",
                                       "record capture at 0"})
        EXPECT_NE(send(command), 0) << command;
    EXPECT_EQ(send("close capture"), 0);
    EXPECT_NE(send("close capture"), 0);
}

TEST_F(CommandInterpreter, ClearsTheReply) {
    // Filled beforehand, so an empty string proves that even a refused command clears it.
    char reply[80] = "left over";
    EXPECT_NE(send_command("nonsense", reply, sizeof reply), 0);
    EXPECT_STREQ(reply, "");
}

}  // namespace
