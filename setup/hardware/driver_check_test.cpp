// existjexdrv: the driver's version, or -1 without any library call when the device is not
// there.
#include "setup/hardware/driver_check.h"

#include "platform/dos/stub.h"
#include "setup/ljexlib/ljexlib.h"
#include "setup/ljexlib/ljexlib_fixture.h"
#include "setup/ljexlib/vg_globals.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

using ljexlib_test::LibFixture;

class DriverCheck : public LibFixture {};

TEST_F(DriverCheck, NoDeviceGivesMinusOneWithoutTheLibrary) {
    // A marker value: if it is still there after the call, the library start-up did not touch the
    // handle, so the early return came before GEN_LibInit.
    _VG_DriverHandle = 0x55;
    EXPECT_EQ(existjexdrv(), -1);
    EXPECT_EQ(_VG_DriverHandle, 0x55) << "GEN_LibInit was not called";
    EXPECT_EQ(_VG_LocalInitCounter, 0);
}

TEST_F(DriverCheck, AsksTheLoadedDriverAndStopsTheLibrary) {
    for (const unsigned version : {0x0120u, 0x0110u, 0x0200u}) {
        SCOPED_TRACE(version);
        setup_load_statics();
        requests.clear();
        machine.reset();
        system.boot();
        load(version);
        EXPECT_EQ(existjexdrv(), static_cast<std::int16_t>(version));
        ASSERT_FALSE(requests.empty());
        const auto& query = requests.back();
        EXPECT_EQ(query.in.h.ah, 0x20);
        EXPECT_EQ(query.in.h.al, 0x04);
        EXPECT_EQ(query.segs.es, 0);
        EXPECT_EQ(_VG_LocalInitCounter, 0) << "left shut down";
        EXPECT_EQ(dv(9), 0);
        EXPECT_FALSE(attached());
        EXPECT_TRUE(initialised()) << "the start-up in between initialised the block";
    }
}

TEST_F(DriverCheck, AsksEvenWhenTheStartupFailed) {
    // Makes the library's start-up fail, yet the version must still come back, because existjexdrv
    // sends its query regardless.
    description.variable_block = 333;
    load();
    EXPECT_EQ(existjexdrv(), 0x0120);
    EXPECT_FALSE(attached());
}

// As the PC boots it: the driver line of CONFIG.SYS names the older driver's stub.
TEST_F(DriverCheck, OlderDriverLoadedByConfigSys) {
    std::filesystem::create_directories(folder / "C" / "KINETA");
    // The stub file must exist and its code be registered before the boot, since the boot is what
    // reads CONFIG.SYS and loads the driver from this path. The test itself never calls load().
    std::ofstream(folder / "C" / "KINETA" / "JEXDRV.SYS", std::ios::binary)
        << dos::driver_stub("vizzdrv", 0x0110);
    std::ofstream(folder / "C" / "CONFIG.SYS", std::ios::binary)
        << "FILES=40\r\nDEVICE=C:\\KINETA\\JEXDRV.SYS NTSC CCIR HARD\r\n";
    vizzdrv::register_driver();
    system.boot();
    EXPECT_EQ(existjexdrv(), 0x0110);
    EXPECT_TRUE(initialised());
}

} // namespace
