/*
 * Checks how the platform layer picks, makes and guards the private folder, and how it creates,
 * opens and removes files in it or by plain path. The private-folder tests point two environment
 * variables at fresh folders, open a handle, then use file names relative to that handle while
 * inspecting the same files by full path. Several put a link, FIFO or directory where a plain file
 * or folder is expected and check that the call is refused and the target's bytes are unchanged.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/system.h"
#include "support/scoped_variable.h"
#include "support/temp_folder.h"

namespace {

using namespace kelvra::test;
using namespace kelvra::platform;

// The private folder's expected name within whichever base is chosen; it carries the effective
// user id, so users sharing a base get different folders.
const std::string own_name = "kelvra-" + std::to_string(geteuid());

// Writes `bytes` through a stream the layer handed out and closes it.
bool write_and_close(std::FILE* file, const std::vector<uint8_t>& bytes) {
    // A refused create arrives here as null and becomes a plain false.
    if (!file) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the stream is closed even after a short write; its result counts
    // too, because buffered bytes may fail only when flushed.
    return std::fclose(file) == 0 && written;
}

// Gives each test an empty runtime folder as the first choice and a separate temporary folder as
// the second, so the place where a file turns up tells which base was used.
class PrivateFiles : public ::testing::Test {
protected:
    std::string folder() const { return base / own_name; }
    PrivateFolderHandle open() { return PrivateFolderHandle(open_private_folder()); }

    TempFolder base, fallback;
    // Put back before the folders go: the temporary folder of later tests is TMPDIR's.
    ScopedVariable runtime_dir{"XDG_RUNTIME_DIR", base.path()}, temp_dir{"TMPDIR", fallback.path()};
    const std::vector<uint8_t> original{1, 2, 3};
};

TEST_F(PrivateFiles, CreatesAFolderOnlyTheUserCanEnter) {
    auto handle = open();
    ASSERT_TRUE(handle);
    EXPECT_TRUE(write_and_close(create_private_file(handle.get(), "temp.wav"), {9, 8}));
    EXPECT_EQ(read_bytes(folder() + "/temp.wav"), (std::vector<uint8_t>{9, 8}));
    struct stat info;
    ASSERT_EQ(lstat(folder().c_str(), &info), 0);
    // lstat does not follow links, so a link to a directory would fail this check.
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat((folder() + "/temp.wav").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(PrivateFiles, OpensRemovesAndTruncatesThroughTheFolder) {
    auto handle = open();
    ASSERT_TRUE(handle);
    write_bytes(folder() + "/temp1.wav", original);
    std::FILE* file = open_private_file(handle.get(), "temp1.wav");
    ASSERT_NE(file, nullptr);
    uint8_t first = 0;
    EXPECT_EQ(std::fread(&first, 1, 1, file), 1u);
    EXPECT_EQ(first, 1);
    std::fclose(file);
    // One byte over the three already there: without truncation the file would read 7, 2, 3.
    EXPECT_TRUE(write_and_close(create_private_file(handle.get(), "temp1.wav"), {7}));
    EXPECT_EQ(read_bytes(folder() + "/temp1.wav"), std::vector<uint8_t>{7});
    EXPECT_EQ(remove_private_file(handle.get(), "temp1.wav"), 0);
    EXPECT_EQ(remove_private_file(handle.get(), "temp1.wav"), -1);
    EXPECT_EQ(open_private_file(handle.get(), "temp1.wav"), nullptr);
}

TEST_F(PrivateFiles, AMissingOrUnsafeBaseGivesWayToTheNext) {
    // Mode of the runtime folder, and whether the private folder may be made there.
    const struct {
        const char* what;
        mode_t mode;
        bool used;
    } cases[] = {{"missing", 0, false},
                 {"ours alone", 0700, true},
                 {"readable by all", 0755, true},
                 {"writable by all", 0777, false},
                 {"writable by the group", 0770, false},
                 {"writable by all, sticky", 01777, true}};
    for (const auto& c : cases) {
        TempFolder runtime;
        // Mode 0 marks the row whose base is never created; the path just names nothing.
        const std::string runtime_base = c.mode ? runtime.path() : runtime / "gone";
        if (c.mode) {
            // chmod sets the exact mode, since the umask does not apply to it.
            ASSERT_EQ(chmod(runtime.path().c_str(), c.mode), 0);
        }
        // Set before open(), which has to see the new value on each round.
        runtime_dir.set(runtime_base);
        auto handle = open();
        ASSERT_TRUE(handle) << c.what;
        ASSERT_TRUE(write_and_close(create_private_file(handle.get(), "temp.wav"), original)) << c.what;
        // For 0770 the file must be under the fallback, for 01777 under the runtime folder: there
        // the sticky bit keeps other users from renaming or deleting entries they do not own.
        const std::string where = (c.used ? runtime_base : fallback.path()) + "/" + own_name + "/temp.wav";
        EXPECT_EQ(read_bytes(where), original) << c.what;
        // Three rows share the fallback, so a file left by one would let the next pass without
        // writing anything there.
        std::remove(where.c_str());
    }
}

// Unlike an unsuitable base, a bad entry under the private folder's own name in a good base makes
// the open fail outright, although the fallback is still there.
TEST_F(PrivateFiles, RefusesAFolderThatIsALinkOrOpenToOthers) {
    TempFolder elsewhere;
    ASSERT_EQ(symlink(elsewhere.path().c_str(), folder().c_str()), 0);
    EXPECT_FALSE(open());
    ASSERT_EQ(unlink(folder().c_str()), 0);
    ASSERT_EQ(mkdir(folder().c_str(), 0700), 0);
    // Done apart from mkdir because the umask could clear the write bits that this case needs.
    ASSERT_EQ(chmod(folder().c_str(), 0777), 0);
    EXPECT_FALSE(open());
    ASSERT_EQ(rmdir(folder().c_str()), 0);
    write_bytes(folder(), original);  // a file in the folder's place
    EXPECT_FALSE(open());
}

TEST_F(PrivateFiles, AFolderSwappedForALinkAfterTheCheckIsNotFollowed) {
    auto handle = open();
    ASSERT_TRUE(handle);
    // Between the check and the use, the folder moves away and a link to
    // another folder takes its name: the files still go to the folder checked.
    TempFolder elsewhere;
    write_bytes(elsewhere / "temp.wav", original);
    const std::string moved = base / "moved";
    ASSERT_EQ(rename(folder().c_str(), moved.c_str()), 0);
    ASSERT_EQ(symlink(elsewhere.path().c_str(), folder().c_str()), 0);
    // The handle refers to the directory itself and not to its name, so this file lands in the
    // moved folder.
    EXPECT_TRUE(write_and_close(create_private_file(handle.get(), "temp.wav"), {5}));
    // Success here means the new file was found through the handle; the two checks below show that
    // it was the moved folder's file that went.
    EXPECT_EQ(remove_private_file(handle.get(), "temp.wav"), 0);
    EXPECT_EQ(read_bytes(elsewhere / "temp.wav"), original);
    EXPECT_FALSE(exists(moved + "/temp.wav"));
}

TEST_F(PrivateFiles, NeverWritesOrReadsThroughALinkInTheFolder) {
    auto handle = open();
    ASSERT_TRUE(handle);
    // A hard link is an ordinary file to lstat and to an open that refuses symbolic links; what
    // gives it away is a link count of 2.
    const std::string target = base / "target", link = folder() + "/temp.wav", hard = folder() + "/temp1.wav";
    write_bytes(target, original);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(target.c_str(), hard.c_str()), 0);
    for (const char* name : {"temp.wav", "temp1.wav"}) {
        EXPECT_EQ(create_private_file(handle.get(), name), nullptr) << name;
        // Checked as well as the null result, because an open that truncated before refusing would
        // already have emptied the target.
        EXPECT_EQ(read_bytes(target), original) << name;
    }
    EXPECT_EQ(open_private_file(handle.get(), "temp.wav"), nullptr);
    EXPECT_EQ(remove_private_file(handle.get(), "temp.wav"), 0);  // the link goes, its target stays
    EXPECT_EQ(read_bytes(target), original);
}

TEST_F(PrivateFiles, AFifoIsRefusedWithoutWaitingForAPeer) {
    auto handle = open();
    ASSERT_TRUE(handle);
    const std::string fifo = folder() + "/temp.wav";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Both would block forever in an open that waited for the other end.
    EXPECT_EQ(open_private_file(handle.get(), "temp.wav"), nullptr);
    EXPECT_EQ(create_private_file(handle.get(), "temp.wav"), nullptr);
    // The functions that take a full path have to refuse the FIFO too, without a folder handle.
    EXPECT_EQ(open_regular_file(fifo.c_str()), nullptr);
    EXPECT_EQ(create_regular_file(fifo.c_str()), nullptr);
}

TEST(RegularFiles, CreateRefusesALinkAndTruncatesAPlainFile) {
    TempFolder folder;
    const std::string target = folder / "target", link = folder / "link.wav", hard = folder / "hard.wav",
                      plain = folder / "plain.wav";
    write_bytes(target, {1, 2, 3});
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::link(target.c_str(), hard.c_str()), 0);
    EXPECT_EQ(create_regular_file(link.c_str()), nullptr);
    EXPECT_EQ(create_regular_file(hard.c_str()), nullptr);
    // A directory is refused as well, since only a plain file may be replaced.
    EXPECT_EQ(create_regular_file(folder.path().c_str()), nullptr);
    EXPECT_EQ(read_bytes(target), (std::vector<uint8_t>{1, 2, 3}));
    // Four bytes replaced by one, so leftovers of the old content would show.
    write_bytes(plain, {4, 5, 6, 7});
    EXPECT_TRUE(write_and_close(create_regular_file(plain.c_str()), {8}));
    EXPECT_EQ(read_bytes(plain), std::vector<uint8_t>{8});
}

// Reading is more lenient than creating: a link is followed, and the kind of file it leads to
// decides.
TEST(RegularFiles, OpenFollowsALinkToAPlainFileButNotToADirectory) {
    TempFolder folder;
    const std::string target = folder / "target", link = folder / "link.wav", dir_link = folder / "dir.wav";
    write_bytes(target, {1});
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(symlink(folder.path().c_str(), dir_link.c_str()), 0);
    std::FILE* file = open_regular_file(link.c_str());
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // The type has to be checked explicitly, as opening a directory for reading can succeed on
    // Linux and fail only at the first read.
    EXPECT_EQ(open_regular_file(dir_link.c_str()), nullptr);
    EXPECT_EQ(open_regular_file((folder / "missing").c_str()), nullptr);
}

}  // namespace
