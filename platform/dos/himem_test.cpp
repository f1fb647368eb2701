/*
 * Boots the PC with a driver stub named in CONFIG.SYS, then reaches the driver's device through a
 * handle. Registration and both files must come before boot(), and the device can be opened by its
 * bare name only afterwards.
 */
#include "platform/dos/himem.h"

#include "platform/dos/dos.h"
#include "platform/dos/stub.h"
#include "platform/dos/test_pc.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

class HimemTest : public testing::TestPc {};

TEST_F(HimemTest, LoadsFromConfigSysAndOffersItsDeviceButNoControlData) {
    register_himem();
    write("C/DOS/HIMEM.SYS", driver_stub("himem", 0x0300));
    write("C/CONFIG.SYS", "DEVICE=C:\\DOS\\HIMEM.SYS\r\nFILES=40\r\n");
    dos().boot();
    EXPECT_TRUE(dos().boot_messages().empty())
        << (dos().boot_messages().empty() ? "" : dos().boot_messages().front());
    const int handle = dos::open("XMSXXXX0", O_RDWR);
    ASSERT_GE(handle, 0);
    EXPECT_EQ(dos::ioctl_write(handle, pc::FarPtr{}, 12), -1);
    EXPECT_EQ(dos::close(handle), 0);
}

} // namespace
} // namespace dos
