// The POSIX private files a buffer is written through: a fresh file of its
// own, moved to its name in one step.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/system.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

using namespace kelvra::test;
using namespace kelvra::platform;

// Members are built in order and destroyed in reverse: the folder handle closes first, then
// XDG_RUNTIME_DIR is put back, and the base folder goes last. The handle is opened in SetUp, once
// the variable points into the base folder.
class FreshPrivateFile : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = PrivateFolderHandle(open_private_folder());
        ASSERT_TRUE(folder_);
    }
    std::string path(const char* name) const { return base / ("kelvra-" + std::to_string(geteuid()) + "/" + name); }
    // A fresh file holding `bytes`, closed; its name.
    std::string fresh_with(const std::vector<uint8_t>& bytes) {
        char name[fresh_name_capacity];
        std::FILE* file = create_fresh_private_file(folder_.get(), name);
        // An EXPECT, since gtest's ASSERT macros need a function returning void; the check below
        // then leaves by hand.
        EXPECT_NE(file, nullptr);
        if (!file) return "";
        if (!bytes.empty()) {
            EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
        }
        // Closing flushes the buffered bytes, so callers can read the file by name straight away.
        EXPECT_EQ(std::fclose(file), 0);
        return name;
    }

    TempFolder base;
    ScopedVariable runtime_dir{"XDG_RUNTIME_DIR", base.path()};
    PrivateFolderHandle folder_;
};

TEST_F(FreshPrivateFile, NamesAreNewAndTheFilesTheUsersAlone) {
    std::set<std::string> names;
    for (int i = 0; i < 5; ++i) names.insert(fresh_with({1}));
    // The set drops duplicates, so five entries mean five different names.
    EXPECT_EQ(names.size(), 5u);
    struct stat info;
    ASSERT_EQ(lstat(path(names.begin()->c_str()).c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(FreshPrivateFile, ANameTakenByALinkIsPassedOver) {
    // Plant links at the next names a fresh file could take.
    TempFolder elsewhere;
    const std::string target = elsewhere / "victim";
    write_bytes(target, {7});
    const std::string probe = fresh_with({});
    ASSERT_FALSE(probe.empty());
    const std::string pid = std::to_string(getpid());
    // Names end in a counter. If the probe ends in "-7.wav", stoul stops at the dot and gives 7;
    // links are planted at 8, 9 and 10, and the next fresh file must get 11, which is next + 4.
    const unsigned next = std::stoul(probe.substr(probe.rfind('-') + 1));
    for (unsigned n = next + 1; n < next + 4; ++n) {
        const std::string planted = "fresh-" + pid + "-" + std::to_string(n) + ".wav";
        ASSERT_EQ(symlink(target.c_str(), path(planted.c_str()).c_str()), 0);
    }
    const std::string name = fresh_with({1, 2});
    EXPECT_EQ(std::stoul(name.substr(name.rfind('-') + 1)), next + 4);
    EXPECT_EQ(read_bytes(target), std::vector<uint8_t>{7});
}

TEST_F(FreshPrivateFile, MovingIntoPlaceLeavesAnOpenerTheOldSamples) {
    write_bytes(path("temp.wav"), {1, 1, 1});
    // The open descriptor stays tied to the old file, whatever the name refers to later.
    const int reader = open(path("temp.wav").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    const std::string name = fresh_with({2, 2});
    EXPECT_EQ(move_private_file(folder_.get(), name.c_str(), "temp.wav"), 0);
    EXPECT_EQ(read_bytes(path("temp.wav")), (std::vector<uint8_t>{2, 2}));
    EXPECT_EQ(access(path(name.c_str()).c_str(), F_OK), -1);
    // One byte larger than the old file, so a read of 3 shows its full length; the new file would
    // give 2.
    uint8_t old[4] = {};
    EXPECT_EQ(read(reader, old, sizeof old), 3);
    EXPECT_EQ(old[2], 1);
    close(reader);
}

TEST_F(FreshPrivateFile, ALinkAtTheNameIsReplacedNotFollowed) {
    TempFolder elsewhere;
    const std::string target = elsewhere / "victim";
    write_bytes(target, {7});
    ASSERT_EQ(symlink(target.c_str(), path("temp1.wav").c_str()), 0);
    const std::string name = fresh_with({3});
    EXPECT_EQ(move_private_file(folder_.get(), name.c_str(), "temp1.wav"), 0);
    EXPECT_EQ(read_bytes(target), std::vector<uint8_t>{7});
    struct stat info;
    // lstat looks at the name itself, where stat would follow a link and report a regular file
    // either way.
    ASSERT_EQ(lstat(path("temp1.wav").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(FreshPrivateFile, AMoveThatCannotHappenKeepsTheFreshFile) {
    // A file cannot be renamed over a folder, which makes the move fail while the fresh file is
    // sound.
    ASSERT_EQ(mkdir(path("temp.wav").c_str(), 0700), 0);
    const std::string name = fresh_with({4});
    EXPECT_EQ(move_private_file(folder_.get(), name.c_str(), "temp.wav"), -1);
    EXPECT_EQ(read_bytes(path(name.c_str())), std::vector<uint8_t>{4});
    EXPECT_EQ(move_private_file(folder_.get(), "absent.wav", "temp1.wav"), -1);
}

}  // namespace
