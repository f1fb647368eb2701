/*
 * Checks the confined opens against a real directory tree with links that stay inside a folder and
 * links that leave it. The fixture builds the tree afresh for each test and opens the folder as
 * root_, from which the calls start. One test runs a table of paths through both open and
 * open_by_walk, so the two must agree on results and errno; the other covers exclusive creation
 * and parent.
 */
#include "platform/dos/beneath.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

namespace dos::beneath {
namespace {

namespace fs = std::filesystem;

class BeneathTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps test runs going on at the same time out of each other's tree.
        base_ = fs::temp_directory_path() /
                ("kineta-beneath-" + std::to_string(std::random_device{}()));
        fs::create_directories(base_ / "folder" / "SUB");
        fs::create_directories(base_ / "outside");
        std::ofstream(base_ / "folder" / "SUB" / "IN.TXT") << "inside";
        std::ofstream(base_ / "outside" / "HOST.TXT") << "host";
        const fs::path folder = base_ / "folder";
        fs::create_symlink("SUB/IN.TXT", folder / "NEAR.TXT");
        fs::create_symlink("../IN.TXT", folder / "SUB" / "UP.TXT");
        fs::create_symlink("../SUB", folder / "SUB" / "LOOP");
        fs::create_directory_symlink("SUB", folder / "ALIAS");
        fs::create_symlink(base_ / "outside" / "HOST.TXT", folder / "ABS.TXT");
        fs::create_symlink("../outside/HOST.TXT", folder / "CLIMB.TXT");
        fs::create_directory_symlink("../outside", folder / "OUT");
        // The target does not exist, so following this link with O_CREAT would make a file in
        // "outside"; the table test looks for that file afterwards.
        fs::create_symlink("../outside/NEW.TXT", folder / "DANGLING.TXT");
        // Canonical, because the walk compares absolute targets with the folder by name, and the
        // temporary directory may itself be reached through a link.
        fs::create_symlink(fs::canonical(folder) / "SUB" / "IN.TXT", folder / "ABSIN.TXT");
        root_ = open_folder(folder.string());
        ASSERT_TRUE(root_);
    }
    void TearDown() override { fs::remove_all(base_); }

    // Reads at most 64 bytes, enough for the short contents used here; a failed read returns a
    // text that matches no expected contents.
    static std::string read(const Fd& fd) {
        char bytes[64];
        const ssize_t n = ::pread(fd.get(), bytes, sizeof bytes, 0);
        return n < 0 ? std::string("(unreadable)") : std::string(bytes, static_cast<size_t>(n));
    }

    fs::path base_;
    Fd root_;
};

using Opener = Fd (*)(int, std::string_view, int, mode_t, std::string_view);

struct Case {
    const char* path;
    int flags;
    const char* bytes;  // what the open file holds, or nullptr when the open fails
    int error;          // errno on failure
    bool named = false; // the folder's own path given: absolute links into it are followed
};

// Links that stay beneath the folder are followed; any that leads out is refused.
const Case cases[] = {
    {"SUB/IN.TXT", O_RDONLY, "inside", 0},
    {"NEAR.TXT", O_RDONLY, "inside", 0},
    {"SUB/UP.TXT", O_RDONLY, nullptr, ENOENT}, // '../IN.TXT' from SUB names folder/IN.TXT
    {"ALIAS/IN.TXT", O_RDONLY, "inside", 0},
    {"SUB/LOOP/LOOP/IN.TXT", O_RDONLY, "inside", 0},
    {"SUB/../SUB/IN.TXT", O_RDONLY, "inside", 0},
    {"NEAR.TXT", O_RDONLY | O_NOFOLLOW, nullptr, ELOOP},
    {"ABS.TXT", O_RDONLY, nullptr, EXDEV},
    {"CLIMB.TXT", O_RDONLY, nullptr, EXDEV},
    {"OUT/HOST.TXT", O_RDONLY, nullptr, EXDEV},
    {"../outside/HOST.TXT", O_RDONLY, nullptr, EXDEV},
    {"SUB/../../outside/HOST.TXT", O_RDONLY, nullptr, EXDEV},
    {"DANGLING.TXT", O_WRONLY | O_CREAT, nullptr, EXDEV},
    {"OUT/NEW.TXT", O_WRONLY | O_CREAT, nullptr, EXDEV},
    {"MISSING/X.TXT", O_RDONLY, nullptr, ENOENT},
    {"ABSIN.TXT", O_RDONLY, nullptr, EXDEV},
    {"ABSIN.TXT", O_RDONLY, "inside", 0, true},
    {"ABS.TXT", O_RDONLY, nullptr, EXDEV, true},
};

TEST_F(BeneathTest, KernelAndWalkFollowOnlyLinksThatStayBeneath) {
    const std::pair<const char*, Opener> openers[] = {{"kernel", &open}, {"walk", &open_by_walk}};
    for (const auto& [name, opener] : openers) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + " " + c.path);
            // Cleared so that a value left by the previous case cannot pass for this one's error.
            errno = 0;
            const std::string named = c.named ? fs::canonical(base_ / "folder").string() : "";
            // All five arguments are spelled out, since default arguments do not carry over to a
            // call through a function pointer.
            const Fd fd = opener(root_.get(), c.path, c.flags, 0644, named);
            if (c.bytes) {
                // A failed open ends the whole test here, as there is nothing to read; the EXPECT
                // checks let the remaining cases run.
                ASSERT_TRUE(fd) << std::strerror(errno);
                EXPECT_EQ(read(fd), c.bytes);
            } else {
                EXPECT_FALSE(fd);
                EXPECT_EQ(errno, c.error) << std::strerror(errno);
            }
        }
        // Checked after each opener's full round, so a file made outside is put down to the right
        // one.
        EXPECT_FALSE(fs::exists(base_ / "outside" / "NEW.TXT"));
    }
}

TEST_F(BeneathTest, CreateAndParentStayBeneath) {
    for (const Opener opener : {Opener{&open}, Opener{&open_by_walk}}) {
        // The second opener needs the name free again, or O_EXCL would fail on the file the first
        // one made; in the first round there is nothing to remove.
        fs::remove(base_ / "folder" / "SUB" / "NEW.TXT");
        const Fd made = opener(root_.get(), "ALIAS/NEW.TXT", O_WRONLY | O_CREAT | O_EXCL, 0644, {});
        ASSERT_TRUE(made);
        EXPECT_TRUE(fs::is_regular_file(base_ / "folder" / "SUB" / "NEW.TXT"));
    }
    const auto inside = parent(root_.get(), "ALIAS/IN.TXT");
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->name, "IN.TXT");
    struct stat info {};
    // Looks the name up from the returned descriptor, which shows that the ALIAS link was resolved
    // to the folder really holding the file.
    EXPECT_EQ(::fstatat(inside->dir.get(), inside->name.c_str(), &info, 0), 0);
    // The first two fail while the folder part is opened, one through a link and one by climbing;
    // "SUB/.." and "" fail earlier, for want of a usable last name.
    for (const char* refused : {"OUT/HOST.TXT", "../x", "SUB/..", ""}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(parent(root_.get(), refused));
    }
}

} // namespace
} // namespace dos::beneath
