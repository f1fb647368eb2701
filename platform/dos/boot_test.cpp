// Boot: CONFIG.SYS loads drivers, AUTOEXEC.BAT sets PATH and the variables; character
// devices opened by name and IOCTL write through INT 21h.
#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "platform/dos/paths.h"
#include "platform/dos/stub.h"
#include "platform/dos/test_pc.h"

#include <gtest/gtest.h>

#include <cstring>

namespace dos {
namespace {

// A device that keeps what it is sent and says how it was loaded.
struct Recorder final : CharacterDevice {
    Recorder(unsigned v, std::string line) : version(v), parameters(std::move(line)) {}
    std::string_view name() const override { return "RECORDRX"; }
    // Records the bytes before choosing the result, so refused calls are counted too. An empty
    // write returns -13, which the INT 21h path reports as error 13; other writes return one less
    // than the size, so a test can tell the device's own answer from the requested count.
    int ioctl_write(pc::FarPtr data, std::uint16_t size) override {
        std::string bytes(size, '\0');
        pc::copy_from_far(bytes.data(), data, size);
        received.push_back(bytes);
        return size == 0 ? -13 : size - 1;
    }
    unsigned version;
    std::string parameters;
    std::vector<std::string> received;
};

class Boot : public testing::TestPc {
  protected:
    Boot() {
        register_driver("recorder", [](System& system, unsigned version) {
            // The device line is copied while the driver is being created; once boot has finished
            // it is empty again.
            return std::make_unique<Recorder>(version, std::string(system.device_line()));
        });
        // A factory may return null; boot then reports the driver as not built in and goes on with
        // the next line.
        register_driver("refuser", [](System&, unsigned) { return nullptr; });
    }
    // Null when no such device is installed. The lower-case name also checks that the lookup
    // ignores case.
    Recorder* recorder() { return dynamic_cast<Recorder*>(dos().find_device("recordrx")); }
};

TEST_F(Boot, AutoexecSetsPathAndVariables) {
    write("C/AUTOEXEC.BAT", "@ECHO OFF\r\n"
                            "rem PATH C:\\NOT\r\n"
                            "PROMPT $p$g\r\n"
                            "path c:\\dos;c:\\windows\r\n"
                            "SET TEMP=C:\\Temp\r\n"
                            "set  blaster = A220 I5\r\n"
                            "@Set Windir=C:\\WINDOWS\r\n"
                            "SET GONE=x\r\n"
                            "SET GONE=\r\n"
                            "PATH=%PATH%;C:\\KINETA\r\n"
                            "PATHX=nothing\r\n"
                            "SET\r\n"
                            "C:\\DOS\\SMARTDRV.EXE\r\n"
                            "\032SET AFTER=eof\r\n");
    dos().boot();
    // PATH folds its value to upper case, and %PATH% expands to the earlier value before C:\KINETA
    // is added.
    EXPECT_STREQ(getenv("PATH"), "C:\\DOS;C:\\WINDOWS;C:\\KINETA");
    EXPECT_STREQ(getenv("path"), "C:\\DOS;C:\\WINDOWS;C:\\KINETA");
    EXPECT_STREQ(getenv("TEMP"), "C:\\Temp"); // SET keeps the value's case
    // The space before the equals sign does not become part of the name, but the one after it
    // stays in the value.
    EXPECT_STREQ(getenv("Blaster"), " A220 I5");
    EXPECT_STREQ(getenv("WINDIR"), "C:\\WINDOWS");
    EXPECT_EQ(getenv("GONE"), nullptr);
    // The line stands after \032, octal for 26, the Ctrl-Z that ends a DOS text file, so it must
    // not run.
    EXPECT_EQ(getenv("AFTER"), nullptr);
    EXPECT_EQ(getenv("PATHX"), nullptr);
    EXPECT_EQ(getenv(nullptr), nullptr);
    // These are PATH, TEMP, BLASTER and WINDIR: the empty SET removed GONE, and the PROMPT line
    // stores no variable.
    EXPECT_EQ(dos().environment().size(), 4u);
    for (const auto& [name, value] : dos().environment())
        EXPECT_EQ(name, paths::upper(name));
}

TEST_F(Boot, PathForms) {
    struct Case {
        const char* line;
        const char* path; // nullptr: not set
    } cases[] = {
        {"PATH C:\\DOS;C:\\WINDOWS", "C:\\DOS;C:\\WINDOWS"}, // 0
        {"PATH=C:\\DOS", "C:\\DOS"},                         // 1
        {"  Path = c:\\dos ", "C:\\DOS"},                    // 2
        {"PATH", nullptr},                                   // 3: shows the path
        {"PATH ;", nullptr},                                 // 4: clears it
        {"SET PATH=c:\\x", "c:\\x"},                         // 5
        {"PATH;", nullptr},                                  // 6
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Every case starts from C:\OLD, so a line that clears the path can be told from one that
        // leaves it alone.
        write("C/AUTOEXEC.BAT", std::string("PATH C:\\OLD\r\n") + c.line + "\r\n");
        dos().boot();
        // A bare PATH also has a null entry in the table, but it must keep C:\OLD, so it is picked
        // out by its text.
        if (c.path)
            EXPECT_STREQ(getenv("PATH"), c.path);
        else if (std::strcmp(c.line, "PATH") == 0)
            EXPECT_STREQ(getenv("PATH"), "C:\\OLD");
        else
            EXPECT_EQ(getenv("PATH"), nullptr);
    }
}

TEST_F(Boot, BootStartsAfresh) {
    write("A/X.TXT", "");
    write("C/AUTOEXEC.BAT", "SET A=1\r\n");
    dos().setenv("STALE", "1");
    // Drives count from 1 here, so this selects A, where X.TXT is; after boot the current drive
    // must be 3, C.
    ASSERT_EQ(_chdrive(1), 0);
    File* f = fopen("X.TXT", "r");
    ASSERT_NE(f, nullptr);
    dos().boot();
    EXPECT_EQ(getenv("STALE"), nullptr);
    EXPECT_STREQ(getenv("A"), "1");
    EXPECT_EQ(_getdrive(), 3);
    // The pointer from before the boot may still be passed in; the call just reports failure.
    EXPECT_EQ(fclose(f), EOF); // boot closed it
}

TEST_F(Boot, ConfigSysLoadsTheDriversItsLinesName) {
    // Both stubs name the same built-in driver, so the version tells which file was loaded: 0x0120
    // for KINDRV.SYS, 0x0110 for OLD.SYS.
    write("C/KINDRV.SYS", driver_stub("recorder", 0x0120));
    write("C/DOS/OLD.SYS", driver_stub("recorder", 0x0110));
    // The next four files each fail in their own way: no stub at all, a program's stub, a driver
    // name nobody registered, and a factory that returns null.
    write("C/DOS/HIMEM.SYS", "real driver bytes");
    write("C/DOS/SMARTDRV.EXE", program_stub("smartdrv"));
    write("C/DOS/FUTURE.SYS", driver_stub("notbuiltin", 1));
    write("C/DOS/REFUSE.SYS", driver_stub("refuser", 1));
    // KINDRV.SYS appears twice, but the first line is a remark. The DEVICEHIGH line has switches
    // before the file name, which must be skipped to find the path.
    write("C/CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\n"
                          "rem device=c:\\kindrv.sys\r\n"
                          "FILES=30\r\n"
                          "device = c:\\dos\\old.sys PAL\r\n"
                          "DEVICEHIGH /L:1,1234 SIZE=1A0 C:\\DOS\\SMARTDRV.EXE /DOUBLE_BUFFER\r\n"
                          "DEVICE=C:\\DOS\\MISSING.SYS\r\n"
                          "DEVICE=C:\\DOS\\FUTURE.SYS\r\n"
                          "DEVICE=C:\\DOS\\REFUSE.SYS\r\n"
                          "DEVICE=\r\n"
                          "device=C:\\KINDRV.SYS NTSC SQP HARD \r\n");
    dos().boot();
    Recorder* device = recorder();
    ASSERT_NE(device, nullptr);
    // The driver loaded last is found first, as in DOS's device chain.
    EXPECT_EQ(device->version, 0x0120u);
    // The file name and the trailing space are gone from what the driver receives.
    EXPECT_EQ(device->parameters, "NTSC SQP HARD");
    EXPECT_TRUE(dos().device_line().empty());
    EXPECT_EQ(dos().boot_messages(),
              (std::vector<std::string>{
                  "C:\\CONFIG.SYS line 1: C:\\DOS\\HIMEM.SYS is not a driver",
                  "C:\\CONFIG.SYS line 5: C:\\DOS\\SMARTDRV.EXE is not a driver",
                  "C:\\CONFIG.SYS line 6: C:\\DOS\\MISSING.SYS not found",
                  "C:\\CONFIG.SYS line 7: driver 'notbuiltin' is not built in",
                  "C:\\CONFIG.SYS line 8: driver 'refuser' is not built in",
                  "C:\\CONFIG.SYS line 9: no driver file",
              }));

    // The next boot without the lines has no device.
    write("C/CONFIG.SYS", "FILES=30\r\n");
    dos().boot();
    EXPECT_EQ(recorder(), nullptr);
    EXPECT_EQ(open("RECORDRX", O_RDWR), -1);
}

TEST_F(Boot, DevicesOpenByNameAndTakeIoctlWrites) {
    write("C/CONFIG.SYS", "DEVICE=C:\\REC.SYS\r\n");
    write("C/REC.SYS", driver_stub("recorder", 1));
    write("C/FILE.TXT", "x");
    dos().boot();
    EXPECT_EQ(open("NOTHERE", O_RDONLY), -1);
    const int handle = open("recordrx", O_RDONLY);
    // Handles 0 to 4 are the standard DOS ones, so the first free handle is 5 or higher.
    ASSERT_GE(handle, 5);
    const int file = open("FILE.TXT", O_RDONLY);
    ASSERT_GE(file, 5);
    // Devices and files draw on the same set of handle numbers.
    EXPECT_NE(file, handle);

    const pc::FarPtr block = farmalloc(16);
    const char data[] = "\x20\x04params";
    // Two control bytes and six letters make 8; the terminating zero is not sent.
    pc::copy_to_far(block, data, 8);
    EXPECT_EQ(ioctl_write(handle, block, 8), 7);
    ASSERT_EQ(recorder()->received.size(), 1u);
    EXPECT_EQ(recorder()->received[0], std::string(data, 8));

    // The same call made with register images, as a library does it.
    pc::REGS in{}, out{};
    pc::SREGS segs{};
    // AH=44h is IOCTL and AL=03h writes to a character device: BX holds the handle, CX the count
    // and DS:DX the buffer.
    in.x.ax = 0x4403;
    in.x.bx = static_cast<std::uint16_t>(handle);
    in.x.cx = 4;
    in.x.dx = block.offset;
    segs.ds = block.segment;
    // Starts out nonzero, so the check below passes only if a successful call clears the carry.
    out.x.cflag = 0xCCCC;
    // The return value is the resulting AX, here the recorder's 4 - 1 = 3.
    EXPECT_EQ(pc::int86x(0x21, &in, &out, &segs), 3);
    EXPECT_EQ(out.x.cflag, 0);
    EXPECT_EQ(recorder()->received.back(), std::string(data, 4));

    // A device error, a file handle and a closed handle set the carry.
    in.x.cx = 0;
    // With no bytes the recorder returns -13, which becomes carry set and 13 in AX.
    pc::int86x(0x21, &in, &out, &segs);
    EXPECT_NE(out.x.cflag, 0);
    EXPECT_EQ(out.x.ax, 13);
    EXPECT_EQ(ioctl_write(handle, block, 0), -1);
    EXPECT_EQ(ioctl_write(file, block, 4), -1);
    EXPECT_EQ(close(handle), 0);
    EXPECT_EQ(close(handle), -1);
    EXPECT_EQ(ioctl_write(handle, block, 4), -1);
    // The 8-byte, the 4-byte and the two empty writes make four; those on the file and on the
    // closed handle never got to the device.
    EXPECT_EQ(recorder()->received.size(), 4u); // the two refused calls reached it too
    EXPECT_EQ(close(file), 0);
}

TEST_F(Boot, Int21OpenAndCloseByRegisterImages) {
    dos().install_device(std::make_unique<Recorder>(7, ""));
    const pc::FarPtr name = farmalloc(16);
    // Eight letters plus the zero that ends the name for DOS.
    pc::copy_to_far(name, "RECORDRX", 9);
    pc::REGS in{}, out{};
    pc::SREGS segs{};
    // AH=3Dh opens the name at DS:DX; access mode 2 in AL means read and write.
    in.x.ax = 0x3D02;
    in.x.dx = name.offset;
    segs.ds = name.segment;
    pc::int86x(0x21, &in, &out, &segs);
    ASSERT_EQ(out.x.cflag, 0);
    const std::uint16_t handle = out.x.ax;
    in.x.ax = 0x3E00;
    in.x.bx = handle;
    pc::int86x(0x21, &in, &out, &segs);
    EXPECT_EQ(out.x.cflag, 0);
    pc::copy_to_far(name, "ABSENT", 7);
    in.x.ax = 0x3D00;
    pc::int86x(0x21, &in, &out, &segs);
    EXPECT_NE(out.x.cflag, 0);
    // DOS error 2 is file not found.
    EXPECT_EQ(out.x.ax, 2);
    // Device information tells a device from a file; AH=4Ch ends the program.
    in.x.ax = 0x3D00;
    pc::copy_to_far(name, "RECORDRX", 9);
    pc::int86x(0x21, &in, &out, &segs);
    ASSERT_EQ(out.x.cflag, 0);
    in.x.bx = out.x.ax;
    in.x.ax = 0x4400;
    pc::int86x(0x21, &in, &out, &segs);
    EXPECT_EQ(out.x.cflag, 0);
    // Bit 7 of the device information word is set for a character device and clear for a disk
    // file.
    EXPECT_EQ(out.x.dx & 0x80, 0x80);
    write("C/F.TXT", "");
    in.x.bx = static_cast<std::uint16_t>(open("F.TXT", O_RDONLY));
    in.x.ax = 0x4400;
    pc::int86x(0x21, &in, &out, &segs);
    EXPECT_EQ(out.x.dx & 0x80, 0);
    // AL carries the exit status, 5.
    in.x.ax = 0x4C05;
    // Ending the program is modelled as an exception thrown out of int86x, so reaching the next
    // statement is a failure.
    try {
        pc::int86x(0x21, &in, &out, &segs);
        ADD_FAILURE() << "AH=4Ch returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.status, 5);
    }
    in.x.ax = 0x7700; // no such function
    pc::int86x(0x21, &in, &out, &segs);
    EXPECT_NE(out.x.cflag, 0);
    // DOS error 1 is invalid function number.
    EXPECT_EQ(out.x.ax, 1);
}

} // namespace
} // namespace dos
