// Where kelvra.dll writes its temporary files, and what it will not write
// through: array playback keeps them in a folder of its own inside the
// user's temporary folder, refused when that folder is a reparse point;
// neither playback nor Recordflie writes through a file planted at the name
// as a second link to a file elsewhere.
//
// Wine shows a folder that is a symbolic link as a reparse point, so the
// stage script plants one and names its parent in KELVRA_LINKED_TEMP. (Wine
// shows a symbolic link to a file as a plain file; hard links it shows.)
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "kelvra.h"

namespace {

const int16_t samples[4] = {0, 100, 0, -100};

std::string read_file(const std::string& path) {
    std::string bytes;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "(absent)";
    char chunk[256];
    DWORD got = 0;
    while (ReadFile(file, chunk, sizeof chunk, &got, nullptr) && got > 0) bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

void write_file(const std::string& path, const std::string& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A fresh folder under the real temporary folder that each test points TMP
// at, so that the DLL's GetTempPathA lands in it; both are put back after.
class TempFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH + 1];
        const DWORD length = GetTempPathA(sizeof temp, temp);
        ASSERT_GT(length, 0u);
        folder_ = std::string(temp, length) + "kelvra-temp-files-" + std::to_string(GetCurrentProcessId()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
        GetEnvironmentVariableA("TMP", saved_tmp_, sizeof saved_tmp_);
        GetCurrentDirectoryA(sizeof saved_directory_, saved_directory_);
        point_tmp_at(folder_);
    }
    void TearDown() override {
        stopplay();
        SetEnvironmentVariableA("TMP", saved_tmp_);
        SetCurrentDirectoryA(saved_directory_);
        for (const char* name : {"kelvra\\temp.wav", "kelvra\\temp1.wav", "temp.wav", "target.bin"})
            DeleteFileA((folder_ + name).c_str());
        RemoveDirectoryA((folder_ + "kelvra").c_str());
        RemoveDirectoryA(folder_.c_str());
    }
    static void point_tmp_at(const std::string& folder) { SetEnvironmentVariableA("TMP", folder.c_str()); }
    const std::string& folder() const { return folder_; }

private:
    std::string folder_;
    char saved_tmp_[MAX_PATH + 1] = {};
    char saved_directory_[MAX_PATH + 1] = {};
};

TEST_F(TempFiles, ArrayPlaybackWritesIntoAFolderOfItsOwnMadeWhenMissing) {
    ASSERT_FALSE(exists(folder() + "kelvra"));
    playmono(1, 8000, 4, samples);
    const DWORD attributes = GetFileAttributesA((folder() + "kelvra").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(read_file(folder() + "kelvra\\temp.wav").size(), 44u + sizeof samples);
    EXPECT_FALSE(exists(folder() + "temp.wav"));
    EXPECT_FALSE(exists(folder() + "temp1.wav"));
}

TEST_F(TempFiles, ArrayPlaybackDoesNotWriteThroughAHardLink) {
    // The first file is deleted (only its name goes), then the second is
    // written: at its name stands another link to the target.
    ASSERT_TRUE(CreateDirectoryA((folder() + "kelvra").c_str(), nullptr));
    write_file(folder() + "target.bin", "keep");
    ASSERT_TRUE(CreateHardLinkA((folder() + "kelvra\\temp.wav").c_str(), (folder() + "target.bin").c_str(), nullptr));
    ASSERT_TRUE(CreateHardLinkA((folder() + "kelvra\\temp1.wav").c_str(), (folder() + "target.bin").c_str(), nullptr));
    playstero(1, 8000, 4, samples, samples);
    EXPECT_EQ(read_file(folder() + "target.bin"), "keep");
    EXPECT_FALSE(exists(folder() + "kelvra\\temp.wav"));
}

TEST_F(TempFiles, ArrayPlaybackRefusesAPrivateFolderThatIsAReparsePoint) {
    const char* linked = std::getenv("KELVRA_LINKED_TEMP");
    if (!linked || !*linked) GTEST_SKIP() << "KELVRA_LINKED_TEMP names no folder whose kelvra is a link";
    std::string linked_temp = linked;
    if (linked_temp.back() != '\\') linked_temp += '\\';
    const DWORD attributes = GetFileAttributesA((linked_temp + "kelvra").c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(attributes & FILE_ATTRIBUTE_REPARSE_POINT) << "the fixture's kelvra is no reparse point";
    point_tmp_at(linked_temp);
    EXPECT_EQ(playmono(1, 8000, 4, samples), 0);
    EXPECT_EQ(playstero(1, 8000, 4, samples, samples), 0);
    EXPECT_FALSE(exists(linked_temp + "kelvra\\temp.wav"));
    EXPECT_FALSE(exists(linked_temp + "kelvra\\temp1.wav"));
}

TEST_F(TempFiles, RecordflieDoesNotWriteItsWorkingFileThroughAHardLink) {
    ASSERT_TRUE(SetCurrentDirectoryA(folder().c_str()));
    write_file(folder() + "target.bin", "keep");
    ASSERT_TRUE(CreateHardLinkA((folder() + "temp.wav").c_str(), (folder() + "target.bin").c_str(), nullptr));
    EXPECT_EQ(Recordflie("captured.wav", 11025, 512), 0);
    EXPECT_EQ(read_file(folder() + "target.bin"), "keep");
}

}  // namespace
