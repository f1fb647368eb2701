/*
 * Builds a small PC folder on the host's disk, takes a DiskSnapshot before and after touching it,
 * and checks the list of FileChange entries that changes_to gives. A snapshot may be taken with an
 * earlier one as its base, so several tests compare the result with and without a base, or chain
 * one base on another. The fixture makes a fresh tree for each test and removes it afterwards. Its
 * patch helper makes the edits that size and modification time do not show.
 */
#include "tools/kineta-pc/disk_changes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

namespace launcher {
namespace {

namespace fs = std::filesystem;

class DiskChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random suffix keeps test processes that run at the same time out of each other's
        // trees.
        base_ = fs::temp_directory_path() /
                ("kineta-disk-changes-" + std::to_string(std::random_device{}()));
        root_ = base_ / "pc";
        fs::create_directories(root_ / "C" / "WINDOWS");
        fs::create_directories(root_ / "A");
        fs::create_directories(root_ / "nvram");
        // A sibling of the PC folder, not a child: the link tests need a real target that lies
        // outside the root.
        fs::create_directories(base_ / "outside");
        write("C/CONFIG.SYS", "FILES=40\r\n");
        write("C/WINDOWS/SYSTEM.INI", "[boot]\r\n");
        write("A/SETUP.EXE", "stub");
        std::ofstream(base_ / "outside" / "HOST.TXT") << "host file";
    }
    void TearDown() override { fs::remove_all(base_); }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    // Overwrites bytes in place, keeping the file's size and modification time.
    void patch(const std::string& name, std::streamoff at, const std::string& bytes) {
        struct stat info {};
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(::stat((root_ / name).c_str(), &info), 0);
        {
            // The inner scope closes the stream first. Were it still open when the times are put
            // back, its late flush would move the modification time again.
            std::fstream file(root_ / name, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(at);
            file << bytes;
        }
        // Only access and modification times can be set; the system moves the change time itself,
        // and the tests below rely on that.
        const timespec times[2] = {info.st_atim, info.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / name).c_str(), times, 0), 0);
    }
    fs::path base_, root_;
};

TEST_F(DiskChangesTest, CreatedChangedAndDeletedFilesByDosPathWithTheirBytes) {
    const DiskSnapshot before = DiskSnapshot::take(root_);
    write("C/CONFIG.SYS", "FILES=40\r\nDEVICE=C:\\KINDRV.SYS\r\n");
    write("C/WINDOWS/KHCINS.INI", "[vic]\r\n");
    fs::remove(root_ / "A" / "SETUP.EXE");
    // Lies beside the drive folders, so it must not appear in the expected list.
    write("nvram/switcher-eeprom.bin", "not a drive");
    // The comparison is exact, so order counts: the entries run by DOS path, A: before C:,
    // whatever the kind of change.
    const std::vector<FileChange> expected = {
        {"A:\\SETUP.EXE", "deleted", "stub", std::nullopt},
        {"C:\\CONFIG.SYS", "changed", "FILES=40\r\n", "FILES=40\r\nDEVICE=C:\\KINDRV.SYS\r\n"},
        {"C:\\WINDOWS\\KHCINS.INI", "created", std::nullopt, "[vic]\r\n"},
    };
    EXPECT_EQ(before.changes_to(DiskSnapshot::take(root_)), expected);
}

TEST_F(DiskChangesTest, SameLengthRewriteCountsAndUntouchedFilesDoNot) {
    const DiskSnapshot before = DiskSnapshot::take(root_);
    EXPECT_TRUE(before.changes_to(DiskSnapshot::take(root_, &before)).empty());
    // Rewritten at once, within the file system clock's tick: its times may not show it.
    patch("C/WINDOWS/SYSTEM.INI", 1, "BOOT");
    const std::vector<FileChange> expected = {
        {"C:\\WINDOWS\\SYSTEM.INI", "changed", "[boot]\r\n", "[BOOT]\r\n"}};
    EXPECT_EQ(before.changes_to(DiskSnapshot::take(root_)), expected);
    // With the earlier snapshot as base the rewrite must still be found, although size and
    // modification time match.
    EXPECT_EQ(before.changes_to(DiskSnapshot::take(root_, &before)), expected);
}

TEST_F(DiskChangesTest, AFileSeenLongBeforeIsTakenOverOnlyWhileItsTimesStay) {
    // Old enough that the first snapshot trusts the files' times.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const DiskSnapshot first = DiskSnapshot::take(root_);
    const DiskSnapshot second = DiskSnapshot::take(root_, &first);
    EXPECT_TRUE(first.changes_to(second).empty());
    // The same size and modification time, but the change time moves on.
    patch("C/CONFIG.SYS", 0, "f");
    const std::vector<FileChange> expected = {
        {"C:\\CONFIG.SYS", "changed", "FILES=40\r\n", "fILES=40\r\n"}};
    // The base here was itself taken over from the first snapshot, so what it carried along must
    // still be good enough to show the change.
    EXPECT_EQ(first.changes_to(DiskSnapshot::take(root_, &second)), expected);
}

TEST_F(DiskChangesTest, BigFilesAreComparedByDigestAndNotKept) {
    // One file lies 70,000 bytes above the limit and one exactly on it, to test both sides of the
    // boundary.
    const std::string big(DiskSnapshot::kept_size + 70'000, 'x');
    write("C/BIG.INI", big);
    write("C/EDGE.INI", std::string(DiskSnapshot::kept_size, 'e'));
    const DiskSnapshot before = DiskSnapshot::take(root_);
    // Replaces one byte near the end, so a digest of only the first kept_size bytes would miss it.
    patch("C/BIG.INI", static_cast<std::streamoff>(big.size() - 3), "y");
    patch("C/EDGE.INI", 5, "E");
    const std::vector<FileChange> changes = before.changes_to(DiskSnapshot::take(root_, &before));
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].path, "C:\\BIG.INI");
    EXPECT_EQ(changes[0].change, "changed");
    // The change is reported, but without the bytes of either side.
    EXPECT_FALSE(changes[0].before || changes[0].after);
    // A file of exactly the kept size is still kept.
    EXPECT_EQ(changes[1].path, "C:\\EDGE.INI");
    ASSERT_TRUE(changes[1].before && changes[1].after);
    // Offset 5 is the sixth byte: five times e, then the E, then e again.
    EXPECT_EQ(changes[1].after->substr(0, 7), "eeeeeEe");
}

TEST_F(DiskChangesTest, LinksAndSpecialFilesAreNeitherFollowedNorListed) {
    const fs::path outside = base_ / "outside";
    fs::create_symlink(outside / "HOST.TXT", root_ / "C" / "HOST.TXT");
    fs::create_directory_symlink(outside, root_ / "C" / "OUT");
    // A link in a drive folder's place: no D: path may turn up in the result.
    fs::create_directory_symlink(outside, root_ / "D");
    // This link stays inside the drive, yet it is left out as well; being a link is enough.
    fs::create_symlink("CONFIG.SYS", root_ / "C" / "SAME.SYS");
    ASSERT_EQ(::mkfifo((root_ / "C" / "PIPE").c_str(), 0600), 0);
    // A folder that does not exist gives an empty snapshot, so each regular file found later
    // counts as created.
    const DiskSnapshot empty = DiskSnapshot::take(base_ / "missing");
    const std::vector<FileChange> expected = {
        {"A:\\SETUP.EXE", "created", std::nullopt, "stub"},
        {"C:\\CONFIG.SYS", "created", std::nullopt, "FILES=40\r\n"},
        {"C:\\WINDOWS\\SYSTEM.INI", "created", std::nullopt, "[boot]\r\n"},
    };
    EXPECT_EQ(empty.changes_to(DiskSnapshot::take(root_)), expected);
}

} // namespace
} // namespace launcher
