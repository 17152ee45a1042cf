#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/system.h"
#include "support/temp_folder.h"

namespace {

using namespace kelvra::test;
using kelvra::platform::create_private_file;
using kelvra::platform::private_file_path;

class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", base.path().c_str(), 1); }
    std::string folder() const { return base / ("kelvra-" + std::to_string(geteuid())); }
    TempFolder base;
};

TEST_F(PrivateFiles, CreatesAFolderOnlyTheUserCanEnter) {
    std::string path;
    ASSERT_TRUE(private_file_path("temp.wav", &path));
    EXPECT_EQ(path, folder() + "/temp.wav");
    struct stat info;
    ASSERT_EQ(lstat(folder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PrivateFiles, FallsBackToTmpdir) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", base.path().c_str(), 1);
    std::string path;
    ASSERT_TRUE(private_file_path("temp1.wav", &path));
    EXPECT_EQ(path, folder() + "/temp1.wav");
}

TEST_F(PrivateFiles, AStaleRuntimeDirectoryGivesWayToTmpdir) {
    setenv("XDG_RUNTIME_DIR", (base / "gone").c_str(), 1);
    TempFolder tmpdir;
    setenv("TMPDIR", tmpdir.path().c_str(), 1);
    std::string path;
    ASSERT_TRUE(private_file_path("temp.wav", &path));
    EXPECT_EQ(path, tmpdir / ("kelvra-" + std::to_string(geteuid())) + "/temp.wav");
}

TEST_F(PrivateFiles, RefusesAFolderThatIsALinkOrOpenToOthers) {
    TempFolder elsewhere;
    ASSERT_EQ(symlink(elsewhere.path().c_str(), folder().c_str()), 0);
    std::string path;
    EXPECT_FALSE(private_file_path("temp.wav", &path));
    ASSERT_EQ(unlink(folder().c_str()), 0);
    ASSERT_EQ(mkdir(folder().c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder().c_str(), 0777), 0);
    EXPECT_FALSE(private_file_path("temp.wav", &path));
}

TEST_F(PrivateFiles, DoesNotWriteThroughALink) {
    const std::string target = base / "target", link = base / "temp.wav";
    write_bytes(target, {1, 2, 3});
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    EXPECT_EQ(create_private_file(link.c_str()), nullptr);
    EXPECT_EQ(read_bytes(target), (std::vector<uint8_t>{1, 2, 3}));
    std::FILE* file = create_private_file((base / "fresh.wav").c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
}

}  // namespace
