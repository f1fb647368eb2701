// [windows]: the settings it gives Windows, what it refuses and where, and the report's
// Windows part.
#include "tools/kineta-pc/machine_file.h"

#include "platform/bus/machine.h"
#include "platform/win16/system.h"

#include "tools/kineta-pc/table_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace launcher {

// Declared in launcher itself, because inside the unnamed namespace below it would name a
// different function with no definition. The signature must stay in step with the definition.
nlohmann::json windows_report(const win16::WindowsDevice& device);

namespace {

namespace fs = std::filesystem;

using WindowsTable = testing::TableTest;

TEST_F(WindowsTable, Settings) {
    // The context is kept because the report callback is registered on it and is called further
    // down.
    MachineContext context = build("[windows]\nversion = [3, 0]\nprogram_manager = false\n"
                                   "refuse_dde = true\nswitcher_driver = \"absent\"\n"
                                   "switcher_close_fails = true\nscreen = [800, 600]\n");
    const auto* device = machine.find<win16::WindowsDevice>();
    ASSERT_NE(device, nullptr);
    const auto& s = device->settings;
    EXPECT_EQ(s.version_major, 3);
    EXPECT_EQ(s.version_minor, 0);
    EXPECT_FALSE(s.program_manager);
    EXPECT_TRUE(s.refuse_dde);
    // The string "absent" must leave the optional empty, not holding some number.
    EXPECT_FALSE(s.switcher_driver.has_value());
    EXPECT_TRUE(s.switcher_close_fails);
    EXPECT_EQ(s.screen_width, 800);
    EXPECT_EQ(s.screen_height, 600);
    nlohmann::json report;
    // Runs the callback that the builder registered. Nothing has run on the machine yet, so the
    // version is there but the event list is empty.
    context.fill_report(report);
    EXPECT_EQ(report["windows"]["version"], nlohmann::json::array({3, 0}));
    EXPECT_TRUE(report["windows"]["events"].empty());
}

// Gives only the driver's answer, so the other values checked come from the defaults. The minor
// version is the plain number 10, as in 3.10.
TEST_F(WindowsTable, Defaults) {
    MachineContext context = build("[windows]\nswitcher_driver = 2\n");
    const auto& s = machine.find<win16::WindowsDevice>()->settings;
    EXPECT_EQ(s.version_major, 3);
    EXPECT_EQ(s.version_minor, 10);
    EXPECT_TRUE(s.program_manager);
    EXPECT_EQ(s.switcher_driver, 2);
    EXPECT_EQ(s.screen_width, 640);
}

TEST_F(WindowsTable, Refusals) {
    // An empty error means that the text must be refused but the wording is left open. For a list
    // of the wrong length the position is that of the opening bracket: in "version = [3]" it is
    // column 11.
    struct Case {
        const char* text;
        const char* error;
    } cases[] = {
        {"[windows]\nversion = [3]\n", "2:11: [windows] version: must be [major, minor]"},
        {"[windows]\nswitcher_driver = \"gone\"\n",
         "2:19: [windows] switcher_driver: must be a number (the answer to query-configure) or "
         "\"absent\""},
        {"[windows]\nscreen = [640]\n", "2:10: [windows] screen: must be [width, height]"},
        {"[windows]\ncolour = 1\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string got = refusal(c.text);
        if (*c.error)
            EXPECT_EQ(got, c.error);
        else
            EXPECT_FALSE(got.empty()) << "an unknown key is refused";
    }
}

TEST_F(WindowsTable, ReportEvents) {
    // The device stands alone, without a machine or a table, and its journal is filled by hand, so
    // only the conversion to JSON is tested.
    win16::WindowsDevice device;
    device.journal.push_back(win16::DdeEvent{"[ShowGroup(1)]", false});
    device.journal.push_back(win16::MessageBoxEvent{"C", "T", 0x10, 1, true});
    // The last field says that nobody answered, so the 0 before it must not reach the report.
    device.journal.push_back(win16::DialogEvent{"SETUPAUX", "CBSELECT", 0, false});
    // Each table pair lists strings first, then numbers: number 1000 is 7 before the call and 0
    // after it.
    device.journal.push_back(win16::ScriptCallEvent{
        "SETUPAUX", "GETWINVERSION", {{}, {{1000, 7}}}, {{}, {{1000, 0}}}, 0});
    const auto r = windows_report(device);
    const auto& e = r["events"];
    // The entries are indexed below in the order they were pushed, so the count has to be right
    // first.
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0], (nlohmann::json{
                        {"kind", "dde"}, {"command", "[ShowGroup(1)]"}, {"ack", "negative"}}));
    // This box was answered, so its result 1 appears, while the unanswered dialog after it gives
    // null.
    EXPECT_EQ(e[1]["result"], 1);
    EXPECT_TRUE(e[2]["result"].is_null());
    EXPECT_EQ(e[3]["before"]["numbers"][0]["value"], 7);
    EXPECT_EQ(e[3]["after"]["numbers"][0]["value"], 0);
}

} // namespace
} // namespace launcher
