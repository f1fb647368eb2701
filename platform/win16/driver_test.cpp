// Installable drivers: found by alias in SYSTEM.INI, the open and close sequences, and the
// switcher card's driver as the machine file sets it.
#include "platform/win16/test_windows.h"

#include <gtest/gtest.h>

namespace win16 {
namespace {

// A driver procedure is a plain function pointer with no object behind it, so the record is static
// and shared by the tests; SetUp clears the messages.
struct Recorder {
    static inline std::vector<UINT> messages;
    static inline std::string open_text;
    static LRESULT proc(DWORD id, HDRVR driver, UINT message, LPARAM p1, LPARAM p2) {
        messages.push_back(message);
        if (message == DRV_OPEN) {
            open_text = reinterpret_cast<const char*>(p1);
            // Any non-zero id accepts the open. DRV_USER hands the id back, which shows that
            // DrvSendMessage passes the stored one.
            return 0x55;
        }
        if (message == DRV_USER) return static_cast<LRESULT>(id);
        return DrvDefDriverProc(id, driver, message, p1, p2);
    }
};

class DriverTest : public testing::TestWindows {
  protected:
    void SetUp() override {
        register_builtin_driver("RECORDER",
                                [](const Settings&) -> DRIVERPROC { return Recorder::proc; });
        Recorder::messages.clear();
        // Three aliases for three paths: "rec" has a registered factory and arguments, "switcher"
        // depends on the settings, and "broken" names a file that cannot be loaded.
        write("C/WINDOWS/SYSTEM.INI",
              "[boot]\r\nshell=progman.exe\r\n\r\n[mci]\r\nrec=recorder.drv extra words\r\n"
              "switcher=switcher.drv\r\nbroken=nothing.drv\r\n");
    }
};

TEST_F(DriverTest, OpenSendClose) {
    start();
    const HDRVR h = DrvOpen("rec", "mci", 0);
    ASSERT_NE(h, 0);
    EXPECT_EQ(Recorder::messages, (std::vector<UINT>{DRV_LOAD, DRV_ENABLE, DRV_OPEN}));
    EXPECT_EQ(Recorder::open_text, "extra words");
    EXPECT_EQ(DrvSendMessage(h, DRV_USER, 0, 0), 0x55) << "the id DRV_OPEN gave";
    EXPECT_EQ(DrvClose(h, 0, 0), 0) << "DrvDefDriverProc answers 0 to close";
    EXPECT_EQ(Recorder::messages.back(), DRV_FREE);
    EXPECT_EQ(DrvSendMessage(h, DRV_USER, 0, 0), 0) << "closed";
    EXPECT_EQ(DrvOpen("nothing", "mci", 0), 0);
    EXPECT_EQ(DrvOpen("rec", "drivers", 0), 0) << "another section";
    EXPECT_EQ(DrvOpen("broken", "mci", 0), 0) << "a driver file that is nowhere";
}

TEST_F(DriverTest, SwitcherDriverFromTheMachineFile) {
    struct Case {
        // Both the setting and the value expected from DRV_QUERYCONFIGURE; without it the driver
        // must not open.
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
        // The Windows of the previous case goes before start(), so the new one comes up with the
        // settings written just above.
        windows_binding_.reset();
        windows_.reset();
        start();
        const HDRVR h = DrvOpen("switcher", "mci", 0);
        ASSERT_EQ(h != 0, c.opens);
        // The absent case ends here, since it has no handle to send to and *c.answer would read an
        // empty optional.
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
    // The input is given before the message is sent, because DrvSendMessage returns only with the
    // dialog's result.
    keys("Click:202 Esc");
    DRVCONFIGINFO info{12, "mci", "switcher"};
    EXPECT_EQ(DrvSendMessage(h, DRV_CONFIGURE, 0, reinterpret_cast<LPARAM>(&info)), DRVCNF_CANCEL);
    // SetUp writes no "input=" line, so finding one here would mean the cancelled dialog had saved
    // its choice.
    EXPECT_EQ(read("C/WINDOWS/SYSTEM.INI").find("input="), std::string::npos)
        << "cancel keeps the file";
    DrvClose(h, 0, 0);
}

} // namespace
} // namespace win16
