// Resetting the board-set type from Windows, through kineta-pc: the whole installation on a PC
// made from the complete template, the answer Yes to the Windows-side setup program's question
// (NVRESET's JEXZAP through the maker's JEXMAIN), the EEPROM record in nvram/ left invalid and
// the next run of setup asking for the type again; the failures [jexmain] injects, and a PC
// whose JEXMAIN was removed.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace scenario {
namespace {

namespace fs = std::filesystem;

// Setup: Up takes "NTSC CCIR", Enter confirms it, any key at the restart notice reboots. The
// Windows side: n (no switcher configuration), Enter (the colour-bar dialog), then the reset
// question (`reset`), then Enter at the closing message.
std::string keys_answering_reset(const std::string& reset) {
    return "Up Enter Enter n Enter " + reset + " Enter";
}

constexpr char board_set_prompt[] = "What type of Vendax KINETA cards are installed";

std::uint16_t sum(const std::vector<std::uint16_t>& words) {
    std::uint16_t s = 0;
    for (auto w : words)
        s = static_cast<std::uint16_t>(s + w);
    return s;
}

std::vector<std::string> script_calls(const nlohmann::json& report) {
    std::vector<std::string> calls;
    if (!report.contains("windows")) return calls;
    for (const auto& e : report["windows"]["events"])
        if (e["kind"] == "script")
            calls.push_back(e["module"].get<std::string>() + "." +
                            e["function"].get<std::string>());
    return calls;
}

void append_to_machine_file(const fs::path& pc, const std::string& text) {
    write_file(pc / "machine.toml", read_file(pc / "machine.toml") + text);
}

// The record setup wrote: valid, CCIR.
void expect_valid_ccir_record(const std::vector<std::uint16_t>& words) {
    ASSERT_EQ(words.size(), 64u);
    EXPECT_EQ(words[0], 0xC58A);
    EXPECT_EQ(words[1], 0x0101);
    EXPECT_EQ(sum(words), 0);
}

TEST(BoardSetReset, YesLeavesTheRecordInvalidAndTheNextSetupAsksAgain) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    const PcRun install = run_pc(dir, pc, keys_answering_reset("y"));
    ASSERT_EQ(install.result.status, 0) << install.result.err;
    const auto& runs = install.report["runs"];
    ASSERT_EQ(runs.size(), 3u) << install.report.dump(1);
    EXPECT_EQ(runs[2]["program"], "C:\\WINDOWS\\WIN.COM");
    const auto calls = script_calls(install.report);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "NVRESET.JEXZAP");

    // Words 0 to 62 as setup wrote them, word 63 one below the checksum that made them valid.
    const auto words = nvram_words(pc);
    ASSERT_EQ(words.size(), 64u);
    EXPECT_EQ(words[0], 0xC58A);
    EXPECT_EQ(words[1], 0x0101);
    std::vector<std::uint16_t> head(words.begin(), words.end() - 1);
    EXPECT_EQ(words[63], static_cast<std::uint16_t>(-sum(head) - 1));
    EXPECT_EQ(sum(words), 0xFFFF);
    EXPECT_EQ(install.report["eeprom"], nlohmann::json(words)) << "the report shows the same words";

    // The next run finds the record invalid and asks; the keys run out at the question.
    const PcRun next = run_pc(dir, pc, "", {"--once"});
    EXPECT_EQ(next.result.status, 3) << next.result.err;
    EXPECT_TRUE(has(next.screen, board_set_prompt)) << next.screen;

    // Answering it writes a fresh, valid record.
    const PcRun answered = run_pc(dir, pc, "Up Enter", {"--once"});
    EXPECT_EQ(answered.report["runs"][0]["end"], "exec") << answered.result.err;
    expect_valid_ccir_record(nvram_words(pc));
}

TEST(BoardSetReset, NoKeepsTheRecordAndTheNextSetupDoesNotAsk) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    const PcRun install = run_pc(dir, pc, keys_answering_reset("n"));
    ASSERT_EQ(install.result.status, 0) << install.result.err;
    for (const auto& call : script_calls(install.report))
        EXPECT_NE(call, "NVRESET.JEXZAP");
    expect_valid_ccir_record(nvram_words(pc));
    const PcRun next = run_pc(dir, pc, "", {"--once"});
    EXPECT_EQ(next.report["runs"][0]["end"], "exec") << next.result.err;
    EXPECT_FALSE(has(next.screen, board_set_prompt));
}

// [jexmain] makes one driver call fail: JEXZAP gives up without a word, BoardClose still comes,
// and the record stays valid.
TEST(BoardSetReset, InjectedFailuresLeaveTheRecordValid) {
    struct Case {
        const char* table;
        std::size_t calls;     // driver calls JEXZAP made
        std::uint16_t last_ax; // the one that failed
    } const cases[] = {
        /* 0 */ {"\n[jexmain]\nfail_read_at = 10\n", 11, 0x100A},
        /* 1 */ {"\n[jexmain]\nfail_write_at = 5\n", 64 + 6, 0x1105},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        TempDir dir;
        const fs::path pc = new_pc(dir, "pc");
        append_to_machine_file(pc, c.table);
        const PcRun install = run_pc(dir, pc, keys_answering_reset("y"));
        ASSERT_EQ(install.result.status, 0) << install.result.err;
        EXPECT_EQ(script_calls(install.report).back(), "NVRESET.JEXZAP");
        const auto& journal = install.report["jexmain"];
        EXPECT_EQ(journal["opens"], 1);
        EXPECT_EQ(journal["closes"], 1);
        ASSERT_EQ(journal["calls"].size(), c.calls) << journal.dump();
        const auto& last = journal["calls"].back();
        EXPECT_EQ(last["ax"], c.last_ax);
        EXPECT_EQ(last["carry"], true);
        EXPECT_EQ(last["injected"], true);
        for (std::size_t i = 0; i + 1 < c.calls; ++i)
            EXPECT_EQ(journal["calls"][i]["carry"], false) << i;
        expect_valid_ccir_record(nvram_words(pc));
    }
}

TEST(BoardSetReset, WithoutJexmainNvresetDoesNotLoadAndNothingIsAsked) {
    TempDir dir;
    const fs::path pc = new_pc(dir, "pc");
    const fs::path jexmain = pc / "C" / "WINDOWS" / "SYSTEM" / "JEXMAIN.DLL";
    ASSERT_EQ(read_file(jexmain).substr(0, 4), "\x7f"
                                               "ELF")
        << "the template installs the build's DLL";
    fs::remove(jexmain);
    const PcRun install = run_pc(dir, pc, "Up Enter Enter n Enter Enter");
    ASSERT_EQ(install.result.status, 0) << install.result.err;
    bool refused = false;
    for (const auto& e : install.report["windows"]["events"]) {
        if (e["kind"] == "message_box") {
            EXPECT_FALSE(has(e["text"].get<std::string>(), "reset the board set type"));
        }
        if (e["kind"] == "module" && e["name"] == "NVRESET.DLL") {
            EXPECT_EQ(e["loaded"], false);
            EXPECT_EQ(e["error"], "imported module JEXMAIN not found");
            refused = true;
        }
    }
    EXPECT_TRUE(refused) << install.report["windows"].dump(1);
    EXPECT_FALSE(fs::exists(jexmain)) << "a removed JEXMAIN stays removed";
    expect_valid_ccir_record(nvram_words(pc));
}

} // namespace
} // namespace scenario
