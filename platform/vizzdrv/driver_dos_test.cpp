// The driver as DOS loads it from CONFIG.SYS: the device is there only when a DEVICE= line
// names its stub, it reports the version its stub carries, and its blocks outlive the
// programs that use them until the PC boots again.
#include "platform/vizzdrv/driver.h"

#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/devices/graphics_card.h"
#include "platform/dos/dos.h"
#include "platform/dos/stub.h"
#include "platform/dos/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A driver call from inside a program: the images in its data segment, past the PSP.
pc::REGS driver_call(int handle, std::uint16_t ax) {
    // The blocks are addressed through the running program's own DS, 0x20 bytes apart so that the
    // images stay separate.
    pc::SREGS own{};
    pc::segread(&own);
    const pc::FarPtr param{0x0200, own.ds}, in_at{0x0220, own.ds}, out_at{0x0240, own.ds},
        segs_at{0x0260, own.ds};
    pc::REGS in{};
    in.x.ax = ax;
    pc::SREGS segs{};
    pc::copy_to_far(in_at, &in, sizeof in);
    pc::copy_to_far(segs_at, &segs, sizeof segs);
    // The order is fixed by the driver, which reads the input pointer at 0, the output pointer at
    // 4 and the segment pointer at 8.
    pc::store32(param, in_at.packed());
    pc::store32(param + 4, out_at.packed());
    pc::store32(param + 8, segs_at.packed());
    dos::ioctl_write(handle, param, 12);
    pc::REGS out{};
    pc::copy_from_far(&out, out_at, sizeof out);
    return out;
}

pc::FarPtr variable_block(int handle) {
    const pc::REGS r = driver_call(handle, 0x2009);
    return pc::make_far(r.x.cx, r.x.si);
}

// Two programs that share the driver's variable block across their runs.
int leave_a_mark(int, char**) {
    const int handle = dos::open("VIZZDRVX", dos::O_RDWR);
    if (handle < 0) return 1;
    // The mark goes straight into the shared memory; the driver is asked only for the address.
    // Offset 9 lies within the 334 bytes of the default block, which a fresh load clears.
    pc::store8(variable_block(handle) + 9, 0x07);
    dos::close(handle);
    return 0;
}

int read_the_mark(int, char**) {
    const int handle = dos::open("VIZZDRVX", dos::O_RDWR);
    // 255 keeps a missing driver apart from a cleared block, which gives 0, and from the mark,
    // which gives 7.
    if (handle < 0) return 255;
    const int mark = pc::load8(variable_block(handle) + 9);
    dos::close(handle);
    return mark;
}

// Builds a small PC for each test: folders A and C serve as its drives, with two driver stubs of
// different versions and two programs that share the block. Nothing is booted here, because each
// test first writes its own CONFIG.SYS.
class DriverUnderDos : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and test name keep tests that run side by side out of each other's
        // folders; removing the folder first clears what an earlier run may have left.
        folder = fs::temp_directory_path() /
                 ("vizzdrv-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder / "C" / "KINETA");
        fs::create_directories(folder / "A");
        write("A/KINDRV.SYS", dos::driver_stub("vizzdrv", 0x0120));
        write("C/KINETA/JEXDRV.SYS", dos::driver_stub("vizzdrv", 0x0110));
        write("C/MARK.EXE", dos::program_stub("vizzdrv-test-mark"));
        write("C/READ.EXE", dos::program_stub("vizzdrv-test-read"));
        vizzdrv::register_driver();
        dos::register_program("vizzdrv-test-mark", leave_a_mark);
        dos::register_program("vizzdrv-test-read", read_the_mark);
        // The card has to be there before a boot loads the driver, since the standard board takes
        // its base, 0xC8000, from the card's segment.
        machine.add<pc::GraphicsCard>(machine, 0xC800);
        system = std::make_unique<dos::System>(machine, folder);
    }
    void TearDown() override {
        // The system works on this folder, so it is destroyed before the folder is deleted.
        system.reset();
        fs::remove_all(folder);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // The version the loaded driver reports, asked as a program outside any run would.
    int version() {
        // The DOS and memory calls below take no machine or system argument, so both are bound for
        // the length of this function.
        pc::MachineBinding m(machine);
        dos::SystemBinding d(*system);
        const int handle = dos::open("VIZZDRVX", dos::O_RDONLY);
        // CX is unsigned 16-bit, so -1 can't be mistaken for a version.
        if (handle < 0) return -1;
        const int v = driver_call(handle, 0x2004).x.cx;
        dos::close(handle);
        return v;
    }

    fs::path folder;
    pc::Machine machine;
    std::unique_ptr<dos::System> system;
};

TEST_F(DriverUnderDos, NoDeviceWithoutADeviceLine) {
    // The DEVICE= line names a driver that `SetUp()` never creates, so the boot must get past it
    // and still offer no graphics device.
    write("C/CONFIG.SYS", "FILES=40\r\nDEVICE=C:\\DOS\\HIMEM.SYS\r\n");
    system->boot();
    EXPECT_EQ(version(), -1);
}

TEST_F(DriverUnderDos, ReportsTheVersionItsStubCarries) {
    struct Case {
        const char* config;
        int version;
    } const cases[] = {
        /* 0 */ {"DEVICE=C:\\KINETA\\JEXDRV.SYS NTSC CCIR HARD\r\n", 0x0110},
        /* 1 */ {"device=a:\\kindrv.sys PAL SQP HARD\r\n", 0x0120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        write("C/CONFIG.SYS", c.config);
        // Both cases share one machine, so the reset and boot must replace the driver of the case
        // before; a stale one would still report 0x0110 in the second.
        machine.reset();
        system->boot();
        EXPECT_EQ(version(), c.version);
    }
}

TEST_F(DriverUnderDos, BlocksOutliveProgramsUntilTheNextBoot) {
    write("C/CONFIG.SYS", "DEVICE=A:\\KINDRV.SYS NTSC CCIR HARD\r\n");
    system->boot();
    // A failure here ends the test, because the reads below mean nothing unless the mark was
    // written.
    ASSERT_EQ(system->run("C:\\MARK.EXE", {}).status, 0);
    EXPECT_EQ(system->run("C:\\READ.EXE", {}).status, 7) << "the block outlived the program";

    machine.reset();
    system->boot();
    // Status 0 proves two things: the device opened, as it would be 255 otherwise, and the new
    // driver cleared the 7.
    EXPECT_EQ(system->run("C:\\READ.EXE", {}).status, 0) << "a boot loads the driver afresh";

    // Rewriting CONFIG.SYS drops the DEVICE= line, so this boot must not keep the driver of the
    // previous one.
    write("C/CONFIG.SYS", "FILES=40\r\n");
    machine.reset();
    system->boot();
    EXPECT_EQ(system->run("C:\\READ.EXE", {}).status, 255) << "no driver after this boot";
}

} // namespace
