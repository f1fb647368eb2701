// The switcher card's installable driver as the machine file sets it: its answer to
// query-configure, a close that fails, no driver at all, and its configuration dialog.
#include "platform/switcherdrv/driver.h"
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

class DriverTest : public testing::TestWindows {
  protected:
    void SetUp() override {
        switcherdrv::register_driver();
        write("C/WINDOWS/SYSTEM.INI",
              "[boot]\r\nshell=progman.exe\r\n\r\n[mci]\r\nrec=recorder.drv extra words\r\n"
              "switcher=switcher.drv\r\nbroken=nothing.drv\r\n");
    }
};

TEST_F(DriverTest, SwitcherDriverFromTheMachineFile) {
    struct Case {
        std::optional<std::int32_t> answer;
        bool close_fails;
        bool opens;
        LRESULT closed;
    } cases[] = {
        {1, false, true, 1},             // 0
        {0, false, true, 1},             // 1
        {2, true, true, 0},              // 2
        {std::nullopt, false, false, 0}, // 3: absent
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.value_or(-99));
        settings().switcher_driver = c.answer;
        settings().switcher_close_fails = c.close_fails;
        windows_binding_.reset();
        windows_.reset();
        start();
        const HDRVR h = DrvOpen("switcher", "mci", 0);
        ASSERT_EQ(h != 0, c.opens);
        if (!h) continue;
        EXPECT_EQ(DrvSendMessage(h, DRV_QUERYCONFIGURE, 0, 0), *c.answer);
        EXPECT_EQ(DrvClose(h, 0, 0), c.closed);
    }
}

TEST_F(DriverTest, SwitcherConfigurationDialogCancelled) {
    settings().switcher_driver = 1;
    start();
    const HDRVR h = DrvOpen("switcher", "mci", 0);
    ASSERT_NE(h, 0);
    keys("Click:202 Esc");
    DRVCONFIGINFO info{12, "mci", "switcher"};
    EXPECT_EQ(DrvSendMessage(h, DRV_CONFIGURE, 0, reinterpret_cast<LPARAM>(&info)), DRVCNF_CANCEL);
    EXPECT_EQ(read("C/WINDOWS/SYSTEM.INI").find("input="), std::string::npos)
        << "cancel keeps the file";
    DrvClose(h, 0, 0);
}

// Two Windows running at once in one process: each has the driver loaded on its own, so one
// freeing it leaves the other's configuration dialog, which comes from the driver's module.
TEST_F(DriverTest, TwoWindowsAtOnceEachHaveTheirDriver) {
    settings().switcher_driver = 1;
    start();
    const HDRVR h = DrvOpen("switcher", "mci", 0);
    ASSERT_NE(h, 0);
    {
        System other(machine_, *device_, "C:\\WINDOWS");
        SystemBinding bound(other);
        const HDRVR theirs = DrvOpen("switcher", "mci", 0);
        ASSERT_NE(theirs, 0);
        EXPECT_EQ(DrvClose(theirs, 0, 0), 1);
    }
    keys("Click:202 Esc");
    DRVCONFIGINFO info{12, "mci", "switcher"};
    EXPECT_EQ(DrvSendMessage(h, DRV_CONFIGURE, 0, reinterpret_cast<LPARAM>(&info)), DRVCNF_CANCEL);
    EXPECT_EQ(keys_left(), 0u) << "the dialog took the keys";
    DrvClose(h, 0, 0);
}

} // namespace
} // namespace win16
