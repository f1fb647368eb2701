// GETWINVERSION and SWITCHERC.
#include "setupaux/fixture.h"

namespace {

using setupaux_testing::NumberTable;
using setupaux_testing::Setupaux;
using setupaux_testing::StringTable;

// GETWINVERSION is called with hand-made numeric tables under various Windows versions, and
// SWITCHERC against a driver whose answers the test chooses. script() fetches the export and the
// test calls it with a window and table pointers, as the setup program would. The driver tests
// write SYSTEM.INI before load() and queue keys before the call, because a message box waits for
// one. Results are read from the table, the recorded events and the driver's own log.
class WinVersionTest : public Setupaux {};

TEST_F(WinVersionTest, FlagForEachVersion) {
    struct Case {
        int major, minor;
        std::int32_t flag;
    } cases[] = {
        {3, 10, 0}, // 0: Windows 3.1
        {3, 0, 1},  // 1: Windows 3.0
        {3, 95, 0}, // 2
        {4, 0, 1},  // 3: minor 0 whatever the major
        {2, 1, 1},  // 4: major below 3
        {3, 11, 0}, // 5
    };
    install_dll("SETUPAUX", "A");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        settings().version_major = c.major;
        settings().version_minor = c.minor;
        // The running Windows is dropped, binding first, and start() brings up another, so that
        // each case runs under a Windows started after its version was set.
        windows_binding_.reset();
        windows_.reset();
        start();
        module_ = win16::LoadLibrary("A:\\SETUPAUX.DLL");
        // LoadLibrary reports errors as values below 32.
        ASSERT_GE(module_, 32);
        // The filler is neither 0 nor 1, so an entry that was never written cannot pass for a
        // flag.
        NumberTable numbers({{1000, 0x5A5A5A5A}});
        EXPECT_EQ(script("GETWINVERSION")(0, nullptr, numbers.data()), 0);
        EXPECT_EQ(numbers.value(0), c.flag);
    }
}

TEST_F(WinVersionTest, EveryMatchingEntryAndNoOther) {
    load();
    // The entry with id 4000 stands between the two matches: the search must step over it and
    // still reach the last one.
    NumberTable numbers({{1000, 7}, {4000, 9}, {1000, 8}});
    const auto before = numbers.bytes();
    EXPECT_EQ(script("GETWINVERSION")(0, nullptr, numbers.data()), 0);
    EXPECT_EQ(numbers.value(0), 0);
    EXPECT_EQ(numbers.value(1), 9);
    EXPECT_EQ(numbers.value(2), 0);
    EXPECT_EQ(before.size(), numbers.bytes().size());
}

TEST_F(WinVersionTest, EmptyTableWritesNothing) {
    load();
    // The count is 0, yet the bytes after it form a complete entry with id 0x03E8, which is 1000.
    // Code that ignored the count would overwrite the first 0xCC with 0 or 1.
    unsigned char table[8] = {0, 0, 0xCC, 0xCC, 0xCC, 0xCC, 0xE8, 0x03};
    EXPECT_EQ(script("GETWINVERSION")(0, nullptr, table), 0);
    EXPECT_EQ(table[2], 0xCC);
}

// A driver of the test's own under alias "switcher": what it was asked, and its answers.
struct Driver {
    // The state is static because the driver is reached through a plain function pointer that
    // carries no object. It therefore outlives a test, and the SwitcherTest constructor resets it.
    static inline LRESULT query_answer = 0;
    static inline LRESULT close_answer = 1;
    static inline std::vector<UINT> messages;
    static inline LPARAM configure_window = 0;
    static inline DRVCONFIGINFO configure_record{};
    static LRESULT proc(DWORD id, HDRVR driver, UINT message, LPARAM p1, LPARAM p2) {
        messages.push_back(message);
        switch (message) {
        // A non-zero answer accepts the open; 0 would make DrvOpen fail.
        case DRV_OPEN: return 1;
        case DRV_QUERYCONFIGURE: return query_answer;
        case DRV_CLOSE: return close_answer;
        case DRV_CONFIGURE:
            configure_window = p1;
            // The record is copied because SWITCHERC keeps it on its stack and it is gone once the
            // call returns. The strings it points to are literals and remain.
            configure_record = *reinterpret_cast<const DRVCONFIGINFO*>(p2);
            return DRVCNF_OK;
        default: return win16::DrvDefDriverProc(id, driver, message, p1, p2);
        }
    }
};

class SwitcherTest : public Setupaux {
  protected:
    SwitcherTest() {
        // Registering the driver is not enough to reach it: a test must also write
        // switcher=testswi.drv under [mci] in SYSTEM.INI.
        win16::register_builtin_driver(
            "TESTSWI", [](const win16::Settings&) -> DRIVERPROC { return Driver::proc; });
        Driver::messages.clear();
        Driver::query_answer = 0;
        Driver::close_answer = 1;
        Driver::configure_window = 0;
        Driver::configure_record = {};
    }
    // Gathers the texts of the boxes shown so far and checks what they have in common; 0x10 is
    // MB_OK with MB_ICONSTOP.
    std::vector<std::string> boxes() {
        std::vector<std::string> texts;
        for (const auto& b : events<win16::MessageBoxEvent>()) {
            EXPECT_EQ(b.caption, "KINETA Homespun Composer Installation");
            EXPECT_EQ(b.style, 0x10u);
            texts.push_back(b.text);
        }
        return texts;
    }
};

TEST_F(SwitcherTest, NoDriverUnderTheAlias) {
    write("C/WINDOWS/SYSTEM.INI", "[mci]\r\ncdaudio=mcicda.drv\r\n");
    load();
    keys("Enter");
    EXPECT_EQ(script("SWITCHERC")(caller_window(), nullptr, nullptr), 0);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Cannot open switcher driver."});
}

TEST_F(SwitcherTest, AbsentSwitcherDriver) {
    write("C/WINDOWS/SYSTEM.INI", "[mci]\r\nswitcher=switcher.drv\r\n");
    // The alias is present here but the driver behind it is not, and the user must see the same
    // box as when the alias is missing.
    settings().switcher_driver.reset();
    load();
    keys("Enter");
    script("SWITCHERC")(caller_window(), nullptr, nullptr);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Cannot open switcher driver."});
}

TEST_F(SwitcherTest, AnswersToTheQuery) {
    write("C/WINDOWS/SYSTEM.INI", "[mci]\r\nswitcher=testswi.drv\r\n");
    struct Case {
        LRESULT answer;
        std::vector<std::string> boxes;
        bool configured;
    } cases[] = {
        {0, {"Configuration option not available."}, false}, // 0
        {2, {}, false},                                      // 1: neither box nor dialog
        {-1, {}, false},                                     // 2
        {1, {}, true},                                       // 3
    };
    load();
    const HWND caller = caller_window();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // Events and messages pile up over the calls, so both are cleared to let the counts below
        // speak for one case.
        journal().clear();
        Driver::messages.clear();
        Driver::query_answer = c.answer;
        keys("Enter");
        EXPECT_EQ(script("SWITCHERC")(caller, nullptr, nullptr), 0);
        EXPECT_EQ(boxes(), c.boxes);
        const bool configured =
            std::count(Driver::messages.begin(), Driver::messages.end(), DRV_CONFIGURE) == 1;
        EXPECT_EQ(configured, c.configured);
        EXPECT_EQ(std::count(Driver::messages.begin(), Driver::messages.end(), DRV_CLOSE), 1)
            << "the driver is closed on every path";
    }
    // Only the case answering 1 sent DRV_CONFIGURE, so the values kept are the ones it passed.
    EXPECT_EQ(Driver::configure_window, static_cast<LPARAM>(caller));
    EXPECT_EQ(Driver::configure_record.dwDCISize, 12u);
    EXPECT_STREQ(Driver::configure_record.lpszDCISectionName, "mci");
    EXPECT_STREQ(Driver::configure_record.lpszDCIAliasName, "switcher");
}

TEST_F(SwitcherTest, CloseThatFails) {
    write("C/WINDOWS/SYSTEM.INI", "[mci]\r\nswitcher=testswi.drv\r\n");
    // An answer of 2 shows nothing by itself, so the one box expected can only come from the
    // failed close.
    Driver::query_answer = 2;
    Driver::close_answer = 0;
    load();
    keys("Enter");
    script("SWITCHERC")(caller_window(), nullptr, nullptr);
    EXPECT_EQ(boxes(), std::vector<std::string>{"Error closing switcher driver. "});
}

TEST_F(SwitcherTest, TheCardsDriverShowsItsOwnDialog) {
    write("C/WINDOWS/SYSTEM.INI", "[mci]\r\nswitcher=switcher.drv\r\n");
    settings().switcher_driver = 1;
    load();
    keys("Click:202 Enter");
    script("SWITCHERC")(caller_window(), nullptr, nullptr);
    // No box means that the open and the close succeeded and that the query was not answered with
    // 0; the dialog event below shows that it was answered with 1.
    EXPECT_TRUE(boxes().empty());
    const auto dialogs = events<win16::DialogEvent>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].name, "SWITCHCFG");
    EXPECT_EQ(dialogs[0].result, DRVCNF_OK);
    EXPECT_NE(read("C/WINDOWS/SYSTEM.INI").find("input=svideo"), std::string::npos);
    // No keys are left over, so the dialog took both the click and the Enter.
    EXPECT_EQ(keys_left(), 0u);
}

} // namespace
