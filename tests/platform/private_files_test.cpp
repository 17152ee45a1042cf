#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/system.h"
#include "support/temp_folder.h"

namespace {

using namespace kelvra::test;
using kelvra::platform::create_private_file;
using kelvra::platform::private_file_path;

// The path private_file_path gives for `name`, or "" when it gives none.
std::string private_path(const char* name) {
    char path[kelvra::platform::path_capacity];
    return private_file_path(name, path, sizeof path) ? path : "";
}

class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", base.path().c_str(), 1); }
    std::string folder() const { return base / ("kelvra-" + std::to_string(geteuid())); }
    TempFolder base;
};

TEST_F(PrivateFiles, CreatesAFolderOnlyTheUserCanEnter) {
    EXPECT_EQ(private_path("temp.wav"), folder() + "/temp.wav");
    struct stat info;
    ASSERT_EQ(lstat(folder().c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(PrivateFiles, FallsBackToTmpdir) {
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", base.path().c_str(), 1);
    EXPECT_EQ(private_path("temp1.wav"), folder() + "/temp1.wav");
}

TEST_F(PrivateFiles, AStaleRuntimeDirectoryGivesWayToTmpdir) {
    setenv("XDG_RUNTIME_DIR", (base / "gone").c_str(), 1);
    TempFolder tmpdir;
    setenv("TMPDIR", tmpdir.path().c_str(), 1);
    EXPECT_EQ(private_path("temp.wav"), tmpdir / ("kelvra-" + std::to_string(geteuid())) + "/temp.wav");
}

TEST_F(PrivateFiles, RefusesAFolderThatIsALinkOrOpenToOthers) {
    TempFolder elsewhere;
    ASSERT_EQ(symlink(elsewhere.path().c_str(), folder().c_str()), 0);
    EXPECT_EQ(private_path("temp.wav"), "");
    ASSERT_EQ(unlink(folder().c_str()), 0);
    ASSERT_EQ(mkdir(folder().c_str(), 0777), 0);
    ASSERT_EQ(chmod(folder().c_str(), 0777), 0);
    EXPECT_EQ(private_path("temp.wav"), "");
}

TEST_F(PrivateFiles, RefusesAPathThatDoesNotFitTheBuffer) {
    const std::string full = folder() + "/temp.wav";
    std::vector<char> path(full.size());  // one short: no room for the NUL
    EXPECT_FALSE(private_file_path("temp.wav", path.data(), path.size()));
    path.resize(full.size() + 1);
    ASSERT_TRUE(private_file_path("temp.wav", path.data(), path.size()));
    EXPECT_EQ(std::string(path.data()), full);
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
