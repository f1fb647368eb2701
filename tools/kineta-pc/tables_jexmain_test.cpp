// [jexmain]: the driver calls it makes fail, the journal in the report, and what it refuses.
#include "tools/kineta-pc/machine_file.h"

#include "platform/bus/machine.h"
#include "platform/jexmain/virtual_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace launcher {
namespace {

namespace fs = std::filesystem;

struct JexmainTable : ::testing::Test {
    fs::path folder;
    void SetUp() override {
        std::random_device seed;
        folder = fs::temp_directory_path() / ("kineta-jexmain-table-" + std::to_string(seed()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string refusal(const std::string& text) {
        try {
            pc::Machine machine;
            MachineContext context(machine, folder);
            build_machine(parse_machine_file(text, "pc/machine.toml"), context);
        } catch (const MachineFileError& e) {
            return std::to_string(e.line()) + ":" + std::to_string(e.column()) + ": " + e.message();
        }
        return "";
    }
};

TEST_F(JexmainTable, SetsTheFaultsAndReportsTheJournal) {
    pc::Machine machine;
    MachineContext context(machine, folder);
    build_machine(parse_machine_file("[jexmain]\nfail_read_at = 10\nfail_write_at = 0x3F\n",
                                     "pc/machine.toml"),
                  context);
    vjexd::BoardAccess* access = machine.find<vjexd::BoardAccess>();
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->faults.fail_read_at, 10);
    EXPECT_EQ(access->faults.fail_write_at, 63);

    vjexd::CallRecord call;
    call.in.x.ax = 0x100A;
    call.out = call.in;
    call.out.x.cflag = 1;
    call.injected = true;
    access->calls.push_back(call);
    access->opens = access->closes = 1;
    nlohmann::json report;
    context.fill_report(report);
    EXPECT_EQ(report["jexmain"], nlohmann::json::parse(R"({"opens":1,"closes":1,
                  "calls":[{"ax":4106,"bx":0,"carry":true,"injected":true}]})"));
}

TEST_F(JexmainTable, WithoutFaultsNothingFails) {
    pc::Machine machine;
    MachineContext context(machine, folder);
    build_machine(parse_machine_file("[jexmain]\n", "pc/machine.toml"), context);
    ASSERT_NE(machine.find<vjexd::BoardAccess>(), nullptr);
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
        EXPECT_EQ(why.substr(0, why.find(':', why.find(':') + 1)), c.place) << why;
    }
}

} // namespace
} // namespace launcher
