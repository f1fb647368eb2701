// [jexmain]: the driver calls it makes fail, the journal in the report, and what it refuses.
#include "tools/kineta-pc/machine_file.h"

#include "platform/bus/machine.h"
#include "platform/vjexd/virtual_device.h"

#include "tools/kineta-pc/table_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace launcher {
namespace {

namespace fs = std::filesystem;

using JexmainTable = testing::TableTest;

TEST_F(JexmainTable, SetsTheFaultsAndReportsTheJournal) {
    // 0x3F is 63, the highest word address accepted. One past it is refused in the last test
    // below.
    MachineContext context = build("[jexmain]\nfail_read_at = 10\nfail_write_at = 0x3F\n");
    vjexd::BoardAccess* access = machine.find<vjexd::BoardAccess>();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->faults.fail_read_at, 10);
    EXPECT_EQ(access->faults.fail_write_at, 63);

    // The record is made by hand, so no driver has to run. It is added after the build, which
    // shows that the report reads the journal when it is filled and not when the field is
    // registered.
    vjexd::CallRecord call;
    call.in.x.ax = 0x100A;
    // Copying the input first leaves the carry as the only difference, as for a call that failed
    // without changing its registers.
    call.out = call.in;
    call.out.x.cflag = 1;
    call.injected = true;
    access->calls.push_back(call);
    access->opens = access->closes = 1;
    nlohmann::json report;
    context.fill_report(report);
    // 4106 is 0x100A in decimal. "injected" is written only for calls made to fail on purpose, so
    // an ordinary record would lack the key.
    EXPECT_EQ(report["jexmain"], nlohmann::json::parse(R"({"opens":1,"closes":1,
                  "calls":[{"ax":4106,"bx":0,"carry":true,"injected":true}]})"));
}

TEST_F(JexmainTable, WithoutFaultsNothingFails) {
    MachineContext context = build("[jexmain]\n");
    ASSERT_NE(machine.find<vjexd::BoardAccess>(), nullptr);
    // This tests whether the optional holds a value, not the value itself: a fault set at word 0
    // would count as true.
    EXPECT_FALSE(machine.find<vjexd::BoardAccess>()->faults.fail_read_at);
    EXPECT_FALSE(machine.find<vjexd::BoardAccess>()->faults.fail_write_at);
}

TEST_F(JexmainTable, RefusesWordAddressesOutsideTheRecordAndUnknownKeys) {
    struct Case {
        const char* text;
        const char* place; // line:column the refusal names
    } const cases[] = {
        /* 0 */ {"[jexmain]\nfail_read_at = 64\n", "2:16"},
        /* 1 */ {"[jexmain]\nfail_write_at = -1\n", "2:17"},
        /* 2 */ {"[jexmain]\nfail_write_at = \"5\"\n", "2:17"},
        /* 3 */ {"[jexmain]\nfail_at = 5\n", "2:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string why = refusal(c.text);
        // Keeps what stands before the second colon: "2:16: ..." becomes "2:16". A bad value is
        // placed after "fail_read_at = ", hence column 16, and an unknown key at column 1.
        EXPECT_EQ(why.substr(0, why.find(':', why.find(':') + 1)), c.place) << why;
    }
}

} // namespace
} // namespace launcher
