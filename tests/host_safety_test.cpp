// A PC folder is something people copy, share and unpack: whatever links, pipes, folders or
// devices it holds in place of its files, a run never reads or writes outside it, never
// waits on a pipe and never fills memory; what it cannot use stops it before it starts.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

namespace scenario {
namespace {

namespace fs = std::filesystem;

struct Hostile {
    const char* name;
    // Puts the hostile entry into the PC folder `pc`; `outside` is a folder beside it.
    std::function<void(const fs::path& pc, const fs::path& outside)> plant;
    int status;          // 0: the run goes on without touching anything outside
    const char* message; // what the one line on stderr says, when the run stops
    // What the run left in the PC folder, when it went on.
    std::function<void(const fs::path& pc)> check = nullptr;
};

void fifo(const fs::path& path) {
    fs::remove_all(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
}

void link(const fs::path& target, const fs::path& path) {
    fs::remove_all(path);
    fs::create_symlink(target, path);
}

const Hostile hostile[] = {
    {"refresh temporary is a link out",
     [](const fs::path& pc, const fs::path& outside) {
         write_file(pc / "A" / "SETUP.EXE", "stale");
         link(outside / "victim", pc / "A" / "SETUP.EXE.kineta-new");
     },
     0, nullptr},
    {"EEPROM temporary is a link out",
     [](const fs::path& pc, const fs::path& outside) {
         link(outside / "victim", pc / "nvram" / "switcher-eeprom.bin.new");
         link(outside / "victim", pc / "nvram" / "switcher-eeprom.bin.kineta-new");
     },
     0, nullptr},
    {"C:\\WINDOWS is a link out",
     [](const fs::path& pc, const fs::path& outside) {
         fs::create_directories(outside / "WINDOWS");
         fs::rename(pc / "C" / "WINDOWS", outside / "WINDOWS-copy");
         fs::create_directories(outside / "WINDOWS" / "SYSTEM");
         write_file(outside / "WINDOWS" / "SYSTEM" / "JEXMAIN.DLL", "host file");
         link(outside / "WINDOWS", pc / "C" / "WINDOWS");
     },
     2, "JEXMAIN.DLL: is a link that leads out of the PC folder"},
    {"drive A is a link out",
     [](const fs::path& pc, const fs::path& outside) {
         fs::rename(pc / "A", outside / "A");
         link(outside / "A", pc / "A");
     },
     2, "pc/A: is a link that leads out of the PC folder"},
    {"SETUP.EXE is a link to /dev/zero",
     [](const fs::path& pc, const fs::path&) { link("/dev/zero", pc / "A" / "SETUP.EXE"); }, 2,
     "SETUP.EXE: is a link that leads out of the PC folder"},
    {"SETUP.EXE is a pipe",
     [](const fs::path& pc, const fs::path&) { fifo(pc / "A" / "SETUP.EXE"); }, 2,
     "SETUP.EXE: is not a regular file"},
    {"SETUP.EXE is a folder",
     [](const fs::path& pc, const fs::path&) {
         fs::remove(pc / "A" / "SETUP.EXE");
         fs::create_directory(pc / "A" / "SETUP.EXE");
     },
     2, "SETUP.EXE: is a folder, not a file"},
    {"EEPROM image is a link to /dev/zero",
     [](const fs::path& pc, const fs::path&) {
         link("/dev/zero", pc / "nvram" / "switcher-eeprom.bin");
     },
     2, "switcher-eeprom.bin: is a link that leads out of the PC folder"},
    {"EEPROM image is a pipe",
     [](const fs::path& pc, const fs::path&) { fifo(pc / "nvram" / "switcher-eeprom.bin"); }, 2,
     "switcher-eeprom.bin: is not a regular file"},
    {"EEPROM image is too long",
     [](const fs::path& pc, const fs::path&) {
         write_file(pc / "nvram" / "switcher-eeprom.bin", std::string(129, '\xFF'));
     },
     2, "must be the 128 bytes"},
    {"nvram is a file",
     [](const fs::path& pc, const fs::path&) {
         fs::remove_all(pc / "nvram");
         write_file(pc / "nvram", "not a folder");
     },
     2, "nvram: is a file, not a folder"},
    {"machine.toml is a link out",
     [](const fs::path& pc, const fs::path& outside) {
         fs::rename(pc / "machine.toml", outside / "machine.toml");
         link(outside / "machine.toml", pc / "machine.toml");
     },
     2, "machine.toml: is a link that leads out of the PC folder"},
    {"machine.toml is a pipe",
     [](const fs::path& pc, const fs::path&) { fifo(pc / "machine.toml"); }, 2,
     "machine.toml: is not a regular file"},
    {"machine.toml is endless",
     [](const fs::path& pc, const fs::path&) {
         write_file(pc / "machine.toml", std::string((1 << 20) + 1, '#'));
     },
     2, "machine.toml: holds 1048577 bytes, more than the 1048576 it can hold"},
    // Links that stay inside the PC folder are followed to read; what the launcher writes
    // replaces the link with a file of its own and leaves what it named alone.
    {"SETUP.EXE is a link inside A:",
     [](const fs::path& pc, const fs::path&) {
         write_file(pc / "A" / "OLD.EXE", "old");
         link("OLD.EXE", pc / "A" / "SETUP.EXE");
     },
     0, nullptr,
     [](const fs::path& pc) {
         EXPECT_FALSE(fs::is_symlink(pc / "A" / "SETUP.EXE"));
         EXPECT_TRUE(has(read_file(pc / "A" / "SETUP.EXE"), "setup"));
         EXPECT_EQ(read_file(pc / "A" / "OLD.EXE"), "old");
     }},
    {"the EEPROM image is a link inside nvram/",
     [](const fs::path& pc, const fs::path&) {
         write_file(pc / "nvram" / "saved.bin", std::string(128, '\xFF'));
         link("saved.bin", pc / "nvram" / "switcher-eeprom.bin");
     },
     0, nullptr,
     [](const fs::path& pc) {
         EXPECT_FALSE(fs::is_symlink(pc / "nvram" / "switcher-eeprom.bin"));
         EXPECT_EQ(nvram_words(pc), std::vector<std::uint16_t>(64, 0xFFFF));
         EXPECT_EQ(read_file(pc / "nvram" / "saved.bin"), std::string(128, '\xFF'));
     }},
    {"a drive folder is a file",
     [](const fs::path& pc, const fs::path&) { write_file(pc / "D", "not a folder"); }, 2,
     "D: is a file, not a folder"},
};

TEST(HostSafety, HostileEntriesNeverReachTheHost) {
    for (const Hostile& c : hostile) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path pc = new_pc(dir, "pc");
        const fs::path outside = dir / "outside";
        fs::create_directories(outside);
        write_file(outside / "victim", "host file");
        c.plant(pc, outside);
        const auto outside_before = tree_listing(outside);
        const auto pc_before = tree_listing(pc);

        const Result result = kineta_pc({"run", pc.string(), "--once", "--", "/?"}, dir.path());
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(tree_listing(outside), outside_before) << "nothing outside is touched";
        if (c.check) c.check(pc);
        if (c.message) {
            EXPECT_TRUE(has(result.err, c.message)) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
            EXPECT_EQ(tree_listing(pc), pc_before) << "a run that stops touches nothing";
        }
    }
}

TEST(HostSafety, AFailedSaveOfTheEepromStillWritesTheReport) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    // Where the new image is written first: a folder that cannot be replaced by a file.
    fs::create_directories(pc / "nvram" / "switcher-eeprom.bin.kineta-new" / "x");
    const Result result = kineta_pc(
        {"run", pc.string(), "--once", "--report", (dir / "report.json").string(), "--", "/?"},
        dir.path());
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(has(result.err, "the cards' memory was not saved")) << result.err;
    ASSERT_TRUE(fs::exists(dir / "report.json"));
    const auto report = read_json(dir / "report.json");
    ASSERT_TRUE(report.contains("nvram_error")) << report.dump(2).substr(0, 400);
    EXPECT_TRUE(has(report["nvram_error"].get<std::string>(), "switcher-eeprom.bin"));
    EXPECT_FALSE(fs::exists(pc / "nvram" / "switcher-eeprom.bin"));
}

} // namespace
} // namespace scenario
