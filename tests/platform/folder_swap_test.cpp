// Another user races the player for the private folder: in a base folder that
// user may rename entries in, the folder is swapped for a link to a folder of
// someone else's, back and forth, while buffers are played. Needs root and a
// second account (scripts/stage-other-user.sh makes one):
//   KELVRA_TEST_OTHER_USER          the account's name
// Without them the test skips, unless KELVRA_TEST_REQUIRE_OTHER_USER is set.
#include <gtest/gtest.h>

#include <pwd.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>

#include "kelvra.h"
#include "support/alsa_home.h"
#include "support/forked_child.h"

namespace {

using namespace kelvra::test;

const std::string own_name = "kelvra-" + std::to_string(geteuid());

// A process of the other user that swaps `folder` for a link to `elsewhere`
// and back until it is ended, counting the swaps that worked.
class Swapper {
public:
    Swapper(const passwd& user, const std::string& folder, const std::string& elsewhere)
        : swaps_(static_cast<std::atomic<long>*>(
              mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0))) {
        new (swaps_) std::atomic<long>(0);
        pid_ = fork();
        if (pid_ != 0) return;
        if (setgid(user.pw_gid) != 0 || setuid(user.pw_uid) != 0) _exit(2);
        const std::string held = folder + ".held";
        for (;;) {
            if (rename(folder.c_str(), held.c_str()) != 0) continue;
            if (symlink(elsewhere.c_str(), folder.c_str()) == 0) {
                ++*swaps_;
                unlink(folder.c_str());
            }
            rename(held.c_str(), folder.c_str());
        }
    }
    ~Swapper() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            wait_for_child(pid_, std::chrono::seconds(5));
        }
        munmap(swaps_, sizeof(std::atomic<long>));
    }
    long swaps() const { return swaps_->load(); }

private:
    std::atomic<long>* swaps_;
    pid_t pid_ = -1;
};

class FolderSwap : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("KELVRA_TEST_OTHER_USER");
        user = name && geteuid() == 0 ? getpwnam(name) : nullptr;
        if (!user) {
            if (std::getenv("KELVRA_TEST_REQUIRE_OTHER_USER")) FAIL() << "needs root and KELVRA_TEST_OTHER_USER";
            GTEST_SKIP() << "needs root and KELVRA_TEST_OTHER_USER";
        }
        temp_dir.emplace("TMPDIR", fallback.path());
    }

    const passwd* user = nullptr;
    TempFolder home_folder, fallback, elsewhere;
    AlsaHome home{home_folder, null_device()};
    std::optional<ScopedVariable> temp_dir;
    std::vector<int16_t> tone = std::vector<int16_t>(64, 1000);
    const std::vector<uint8_t> original{1, 2, 3, 4};
};

TEST_F(FolderSwap, TheOtherUserNeverRedirectsTheFiles) {
    const struct {
        const char* base;
        bool owned_by_other;
        mode_t mode;
        bool usable;  // safe: the private folder may live there
    } cases[] = {
        {"a stale runtime folder of the other user", true, 0755, false},
        {"a folder anyone may rename entries in", false, 0777, false},
        {"a folder like /tmp, sticky", false, 01777, true},
    };
    for (const auto& c : cases) {
        TempFolder base;
        ASSERT_EQ(chmod(base.path().c_str(), c.mode), 0);
        if (c.owned_by_other) {
            ASSERT_EQ(chown(base.path().c_str(), user->pw_uid, user->pw_gid), 0);
        }
        ScopedVariable runtime_dir("XDG_RUNTIME_DIR", base.path());
        // The folder as an earlier call left it, and files the swap would aim at.
        const std::string folder = base / own_name;
        ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
        for (const char* name : {"temp.wav", "temp1.wav"}) write_bytes(elsewhere / name, original);

        Swapper swapper(*user, folder, elsewhere.path());
        for (int i = 0; i < 1500; ++i) {
            playmono(1, 8000, static_cast<int32_t>(tone.size()), tone.data());
            for (const char* name : {"temp.wav", "temp1.wav"})
                ASSERT_EQ(read_bytes(elsewhere / name), original) << c.base << ", call " << i << ": " << name;
        }
        const long swaps = swapper.swaps();
        std::printf("%s: %ld swaps during 1500 calls\n", c.base, swaps);
        if (c.usable) {
            EXPECT_EQ(swaps, 0) << c.base;  // the sticky bit keeps the other user off our entry
        } else {
            EXPECT_GT(swaps, 0) << c.base;  // the race was on
        }
        // Where the files went.
        const std::string used = (c.usable ? base.path() : fallback.path()) + "/" + own_name;
        EXPECT_TRUE(exists(used + "/temp.wav") || exists(used + "/temp1.wav")) << c.base;
        stopplay();
        std::remove((fallback / own_name + "/temp.wav").c_str());
        std::remove((fallback / own_name + "/temp1.wav").c_str());
    }
}

}  // namespace
