#include "tools/kineta-pc/disk_changes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace launcher {
namespace {

namespace fs = std::filesystem;

class DiskChangesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("kineta-disk-changes-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "C" / "WINDOWS");
        fs::create_directories(root_ / "A");
        fs::create_directories(root_ / "nvram");
        write("C/CONFIG.SYS", "FILES=40\r\n");
        write("C/WINDOWS/SYSTEM.INI", "[boot]\r\n");
        write("A/SETUP.EXE", "stub");
    }
    void TearDown() override { fs::remove_all(root_); }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }
    fs::path root_;
};

TEST_F(DiskChangesTest, CreatedChangedAndDeletedFilesByDosPath) {
    const DiskSnapshot before = DiskSnapshot::take(root_);
    write("C/CONFIG.SYS", "FILES=40\r\nDEVICE=C:\\KINDRV.SYS\r\n");
    write("C/WINDOWS/KHCINS.INI", "[vic]\r\n");
    fs::remove(root_ / "A" / "SETUP.EXE");
    write("nvram/switcher-eeprom.bin", "not a drive");
    const std::vector<FileChange> expected = {
        {"A:\\SETUP.EXE", "deleted"},
        {"C:\\CONFIG.SYS", "changed"},
        {"C:\\WINDOWS\\KHCINS.INI", "created"},
    };
    EXPECT_EQ(before.changes_to(DiskSnapshot::take(root_)), expected);
}

TEST_F(DiskChangesTest, SameLengthRewriteCountsAndUntouchedFilesDoNot) {
    const DiskSnapshot before = DiskSnapshot::take(root_);
    EXPECT_TRUE(before.changes_to(DiskSnapshot::take(root_)).empty());
    write("C/WINDOWS/SYSTEM.INI", "[BOOT]\r\n");
    const std::vector<FileChange> expected = {{"C:\\WINDOWS\\SYSTEM.INI", "changed"}};
    EXPECT_EQ(before.changes_to(DiskSnapshot::take(root_)), expected);
}

} // namespace
} // namespace launcher
