// reboot: SMARTDRV run with the VGA's memory off, the restart notice of each style, the key,
// the BIOS reset flag and the jump to the reset entry.
#include "setup/hardware/reboot.h"

#include "platform/bus/pc.h"
#include "platform/bus/restart.h"
#include "platform/dos/smartdrv.h"
#include "platform/dos/stub.h"
#include "platform/vizzdrv/driver.h"
#include "setup/hardware/driver_check.h"
#include "setup/screen/screen_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// What the stand-in for SMARTDRV saw while it ran.
struct CacheProbe {
    // Static because the probe is registered as a plain function pointer and has no object to
    // write to; the fixture's constructor clears these before each test.
    static inline int runs = 0;
    // Starts as true, so the flush test cannot pass on a probe that never ran.
    static inline bool vga_ram_on = true;
    static inline std::vector<std::string> args;
    static int main(int argc, char** argv) {
        ++runs;
        // Bit 1 of the miscellaneous output register is the one vga_memory switches.
        vga_ram_on = (pc::inportb(0x3CC) & 0x02) != 0;
        args.assign(argv + 1, argv + argc);
        return 0;
    }
};

// The path has 12 characters, so 26 blanks follow "again." to fill the 54 columns.
const std::string run_line_12 = " and run A:\\SETUP.EXE again.                          ";

// Gives the expected lines without their newlines. Style 2 has two opening lines and styles 1 and
// 3 have one, ahead of seven lines common to all three.
std::vector<std::string> notice(int style, const std::string& run_line) {
    std::vector<std::string> lines;
    if (style == 2) {
        lines.push_back(" The current version of the KN-TABLO32 driver is      ");
        lines.push_back(" now installed.                                       ");
    }
    if (style == 3) lines.push_back(" The KN-TABLO32 driver is now installed.              ");
    if (style == 1) lines.push_back(" The KN-TABLO32 driver is now configured.             ");
    const std::vector<std::string> rest = {
        "                                                      ",
        " Please remove any diskettes from your floppy drives, ",
        " then press any key to reboot your system.            ",
        "",
        " After rebooting your system, reinsert the            ",
        " Vendax KINETA Homespun Composer Disk #1              ",
        run_line,
    };
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

class Reboot : public setup_test::SetupFixture {
  protected:
    // The cache program is registered here but put on the disk only by cache_program, so a test
    // that does not call it runs without a disk cache.
    Reboot() {
        CacheProbe::runs = 0;
        CacheProbe::vga_ram_on = true;
        CacheProbe::args.clear();
        dos::register_program("reboot-test-cache", &CacheProbe::main);
        dos::register_smartdrv();
        std::filesystem::create_directories(folder / "C" / "DOS");
        system.setenv("PATH", "C:\\DOS;C:\\WINDOWS");
        // Neither the cold value 0 nor the warm value 0x1234, so a test can see whether reboot
        // wrote the flag.
        pc::poke(0x0040, 0x0072, 0xBEEF);
    }
    void cache_program(const std::string& name) {
        std::ofstream(folder / "C" / "DOS" / "SMARTDRV.EXE", std::ios::binary)
            << dos::program_stub(name);
    }
    // Runs reboot to its end; true when it ended by restarting the PC.
    bool restart(const char* startname, int style, bool* warm = nullptr) {
        // The far jump to the reset entry surfaces as a MachineRestart exception. Others, such as
        // KeysExhausted, pass through to the test.
        try {
            reboot(startname, style);
        } catch (const pc::MachineRestart& r) {
            if (warm) *warm = r.warm;
            return true;
        }
        return false;
    }
    // The rows of the box at the wait for the key, each line where the box centres it.
    void expect_notice(const setup_test::RecordingKeyboard::Snapshot& shot,
                       const std::vector<std::string>& lines) {
        // The box is centred on row 11 and column 40. Eight lines start at 11 - 4 = 7, and nine
        // also start at 7 because the division drops the half; 54 columns start at 40 - 27 = 13.
        const int first = 11 - static_cast<int>(lines.size()) / 2;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            // The empty line comes from the double newline in the text; on the screen it is a row
            // of blanks.
            const std::string expected = lines[i].empty() ? std::string(54, ' ') : lines[i];
            EXPECT_EQ(shot.text(first + static_cast<int>(i), 13, 54), expected);
        }
        EXPECT_NE(shot.text(first - 1, 13, 54), lines.front()) << "nothing above the box";
    }
};

// The probe samples the register during the run and the test looks at the VGA after it, so both
// halves of the switch are covered.
TEST_F(Reboot, CacheFlushedWithTheVgaMemoryOff) {
    cache_program("reboot-test-cache");
    keys("Space");
    ASSERT_TRUE(restart("A:\\SETUP.EXE", 3));
    EXPECT_EQ(CacheProbe::runs, 1);
    EXPECT_FALSE(CacheProbe::vga_ram_on) << "the VGA's memory is off while SMARTDRV runs";
    EXPECT_EQ(CacheProbe::args, std::vector<std::string>{"/c"});
    EXPECT_TRUE(vga.ram_enabled()) << "and on again after it";
}

TEST_F(Reboot, SmartdrvProgramSaysItFlushed) {
    cache_program("smartdrv");
    keys("Space");
    ASSERT_TRUE(restart("A:\\SETUP.EXE", 3));
    EXPECT_NE(system.console().find(dos::smartdrv_flushed), std::string::npos) << system.console();
}

// With no SMARTDRV.EXE on the disk the spawn fails, and reboot goes on regardless: the VGA's
// memory comes back on and the notice appears.
TEST_F(Reboot, NoDiskCacheIsNoObstacle) {
    keys("Space");
    ASSERT_TRUE(restart("A:\\SETUP.EXE", 3));
    EXPECT_EQ(CacheProbe::runs, 0);
    EXPECT_TRUE(vga.ram_enabled());
    ASSERT_EQ(keyboard->waits.size(), 1u);
    expect_notice(keyboard->waits[0], notice(3, run_line_12));
}

TEST_F(Reboot, NoticeOfEachStyle) {
    for (const int style : {1, 2, 3}) {
        SCOPED_TRACE(style);
        keys("Enter");
        ASSERT_TRUE(restart("A:\\SETUP.EXE", style));
        // The count is 1 on each pass of the loop, which relies on keys() starting a new record of
        // waits.
        ASSERT_EQ(keyboard->waits.size(), 1u) << "one key awaited";
        const auto lines = notice(style, run_line_12);
        // Seven common lines plus two for style 2, or plus one for the others.
        EXPECT_EQ(lines.size(), style == 2 ? 9u : 8u);
        expect_notice(keyboard->waits[0], lines);
        EXPECT_EQ(keyboard->waits[0].text(23, 3, 57), std::string(57, ' '))
            << "the status line is cleared";
    }
}

// " and run " takes 9 columns, leaving 45 for the path and what follows. The 41-character path of
// case 1 leaves room for " aga"; the 57-character path of case 2 is itself cut after 45.
TEST_F(Reboot, RunLineIsCutAfterItsFiftyFourthCharacter) {
    struct Case {
        const char* startname;
        std::string line;
    } const cases[] = {
        /* 0 */ {"B:\\INSTALL\\SETUP.EXE",
                 " and run B:\\INSTALL\\SETUP.EXE again.                  "},
        /* 1 */
        {"A:\\A_VERY\\LONG\\PATH\\TO\\THE\\PROG\\SETUP.EXE",
         " and run A:\\A_VERY\\LONG\\PATH\\TO\\THE\\PROG\\SETUP.EXE aga"},
        /* 2 */
        {"A:\\A_VERY\\LONG\\PATH\\TO\\THE\\PROGRAM\\AND\\STILL\\ON\\SETUP.EXE",
         " and run A:\\A_VERY\\LONG\\PATH\\TO\\THE\\PROGRAM\\AND\\STILL\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startname);
        // Guards the table itself: a miscounted literal would otherwise look like a fault of
        // reboot.
        ASSERT_EQ(c.line.size(), 54u);
        keys("Space");
        ASSERT_TRUE(restart(c.startname, 3));
        expect_notice(keyboard->waits[0], notice(3, c.line));
    }
}

TEST_F(Reboot, ColdStartThroughTheResetEntry) {
    keys("x");
    // Starts as true, so the later check shows that the restart really reported a cold start.
    bool warm = true;
    ASSERT_TRUE(restart("A:\\SETUP.EXE", 2, &warm));
    EXPECT_EQ(pc::peek(0x0040, 0x0072), 0x0000) << "the reset flag asks for a cold start";
    EXPECT_FALSE(warm);
    EXPECT_EQ(keyboard->remaining(), 0u) << "the key was taken";
}

TEST_F(Reboot, WaitsForTheKeyBeforeRestarting) {
    keys("");
    // Called directly and not through restart, with no key to give: the wait itself throws, before
    // the flag and the jump are reached.
    EXPECT_THROW(reboot("A:\\SETUP.EXE", 3), dos::KeysExhausted);
    EXPECT_EQ(pc::peek(0x0040, 0x0072), 0xBEEF) << "nothing written before the key";
}

// The PC as a user sees it: the notice, a key, then the PC boots again with the driver line
// that CONFIG.SYS now has, and the driver is there.
int restart_program(int, char** argv) {
    // No return statement follows because reboot is declared noreturn. argv[0] is the path that
    // DOS passed, which the notice repeats.
    reboot(argv[0], 3);
}

// Runs the whole cycle: a boot without the driver, SETUP run from A:, then a boot with the new
// CONFIG.SYS. The number 0x0120 given to the driver's stub is what existjexdrv must report at the
// end.
TEST_F(Reboot, ThePcBootsAgainWithTheDriverLoaded) {
    cache_program("smartdrv");
    dos::register_program("reboot-test-setup", restart_program);
    vizzdrv::register_driver();
    std::ofstream(folder / "A" / "SETUP.EXE", std::ios::binary)
        << dos::program_stub("reboot-test-setup");
    std::ofstream(folder / "A" / "KINDRV.SYS", std::ios::binary)
        << dos::driver_stub("vizzdrv", 0x0120);
    std::ofstream(folder / "C" / "AUTOEXEC.BAT", std::ios::binary) << "PATH C:\\DOS\r\n";
    std::ofstream(folder / "C" / "CONFIG.SYS", std::ios::binary) << "FILES=40\r\n";
    system.boot();
    EXPECT_EQ(existjexdrv(), -1);

    // Opened for appending, so the FILES line stays; the driver is not loaded until the next boot
    // reads this file.
    std::ofstream(folder / "C" / "CONFIG.SYS", std::ios::binary | std::ios::app)
        << "DEVICE=A:\\KINDRV.SYS NTSC CCIR HARD\r\n";
    keys("Enter");
    const dos::RunOutcome outcome = system.run("A:\\SETUP.EXE", {});
    EXPECT_EQ(outcome.end, dos::RunOutcome::End::Restart);
    EXPECT_FALSE(outcome.warm);
    EXPECT_NE(outcome.console.find(dos::smartdrv_flushed), std::string::npos)
        << "SMARTDRV flushed first";

    // system.run only reports the restart, so the test performs the reset and the boot itself.
    machine.reset();
    system.boot();
    EXPECT_EQ(existjexdrv(), 0x0120);
}

} // namespace
