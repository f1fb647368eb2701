// The detection phase as a user sees it through kineta-pc: the cards of the PC folder's
// machine file, the notices, the board-set prompt and the switcher card's EEPROM kept in
// nvram/. Each run stops early (--once, F3 or the end of the key script), so only the
// detection phase decides what these tests see.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace scenario {
namespace {

// What one run leaves behind, copied into memory, so that a later run in the same folder does not
// change it: a test can hold a first and a second run side by side.
struct SetupRun {
    Result result;
    std::string screen, trace;
    nlohmann::json report;
};

// Runs the installation once, typing `keys`. The three output files have fixed names in `dir`, so
// a test that calls this again gets them rewritten; what carries over from one call to the next is
// the PC folder, with its nvram/. With "" as `keys`, the run ends at the first screen that waits
// for a key.
SetupRun run_setup(const TempDir& dir, const std::filesystem::path& pc, const std::string& keys,
                   const std::vector<std::string>& setup_args = {}) {
    std::vector<std::string> args = {"run",
                                     pc.string(),
                                     "--once",
                                     "--keys",
                                     keys,
                                     "--screen",
                                     (dir / "screen.txt").string(),
                                     "--report",
                                     (dir / "report.json").string(),
                                     "--trace",
                                     (dir / "trace.txt").string(),
                                     "--trace-devices",
                                     "eeprom,switcher"};
    // Arguments after "--" go to the setup program and not to kineta-pc, so they must come last.
    if (!setup_args.empty()) {
        args.push_back("--");
        args.insert(args.end(), setup_args.begin(), setup_args.end());
    }
    SetupRun run;
    run.result = kineta_pc(args, dir.path());
    run.screen = read_file(dir / "screen.txt");
    run.trace = read_file(dir / "trace.txt");
    run.report = read_json(dir / "report.json");
    return run;
}

// Changes the first place where `from` stands and leaves later ones alone; `from` must match the
// file to the space. When it is not found the test fails, but ASSERT_NE leaves this function
// alone: the caller goes on with the file unchanged.
void replace_in_file(const std::filesystem::path& file, const std::string& from,
                     const std::string& to) {
    std::string text = read_file(file);
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    write_file(file, text);
}

TEST(HardwareScenario, NoCardsGiveTheNoticesInOrder) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", "no-cards");
    const char* const notices[] = {
        "The KN-SEGUE-FADE card has not been detected!",
        "The KN-TABLO32 card has not been detected!",
        "The KN-TONALITY card has not been detected!",
        "Moving your SCSI(?) adapter in the Cx00 range",
    };
    std::string keys;
    // Each turn goes one notice further: "F3", "Enter F3", "Enter Enter F3" and so on. F3 leaves
    // at the notice under test, so a notice out of order is caught at its own place. After the
    // loop `keys` holds four Enters, which lead past the last notice to the prompt.
    for (const char* notice : notices) {
        SCOPED_TRACE(notice);
        const SetupRun run = run_setup(dir, pc, keys + "F3");
        EXPECT_EQ(run.result.status, 0) << run.result.err;
        EXPECT_EQ(run.report["runs"][0]["end"], "exit");
        EXPECT_TRUE(has(run.screen, notice)) << run.screen;
        keys += "Enter ";
    }
    // Then the prompt: without a switcher card there is no record to read.
    const SetupRun run = run_setup(dir, pc, keys);
    // Status 3 is the end of the key script while a key is awaited, as against 0 for the F3 exits
    // above.
    EXPECT_EQ(run.result.status, 3);
    EXPECT_TRUE(has(run.screen, ">> NTSC Square Pixels  ( 640 x 480 )")) << run.screen;
    EXPECT_FALSE(run.report.contains("eeprom"));
    EXPECT_FALSE(std::filesystem::exists(pc / "nvram" / "switcher-eeprom.bin"));
}

TEST(HardwareScenario, WholeSetWithAValidRecordAsksNothing) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", "pal-board-set");
    const SetupRun run = run_setup(dir, pc, "");
    EXPECT_TRUE(has(run.trace, "eeprom: READ 0 -> 0xC58A")) << run.trace.substr(0, 2000);
    EXPECT_TRUE(has(run.trace, "eeprom: READ 63 -> 0x3975"));
    EXPECT_FALSE(has(run.trace, "ERASE")) << "the record is not rewritten";
    EXPECT_FALSE(has(run.screen, "has not been detected")) << run.screen;
    EXPECT_FALSE(has(run.screen, "What type of Vendax KINETA cards")) << run.screen;
    // An assertion that stops the test, because the lines after it index the array.
    ASSERT_EQ(run.report["eeprom"].size(), 64u);
    EXPECT_EQ(run.report["eeprom"][1], 0x0101);
    // 0xC58A + 0x0101 + 0x3975 = 0x10000, which is 0 in 16 bits: word 63 balances the others, the
    // rule a valid record keeps.
    EXPECT_EQ(run.report["eeprom"][63], 0x3975);
}

TEST(HardwareScenario, InvalidRecordWithPalCardPreselectsPalCcir) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", "complete"); // blank EEPROM, PAL graphics card
    const SetupRun run = run_setup(dir, pc, "");
    EXPECT_EQ(run.result.status, 3) << "stopped at the prompt";
    // ">>" marks the preselected line; the other choices start with blanks of the same width.
    EXPECT_TRUE(has(run.screen, ">> PAL CCIR            ( 720 x 576 )")) << run.screen;
    EXPECT_TRUE(has(run.screen, "   NTSC CCIR           ( 720 x 480 )")) << run.screen;
}

TEST(HardwareScenario, AnsweredPromptLeavesAValidRecordThatTheNextRunReads) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", "complete");
    // Words 2-62 of a used EEPROM: they must survive the record's rewrite.
    std::string words = "[0x1111, 0x2222";
    // Each word gets a value of its own, word 2 being 0x102 and word 62 0x13E, so a word moved or
    // lost shows. With the four literals the sum is 0xBC17 and not 0, so the record is invalid and
    // the prompt comes up.
    for (int i = 2; i < 63; ++i)
        words += ", " + std::to_string(0x100 + i);
    words += ", 0x4444]";
    replace_in_file(pc / "machine.toml", "eeprom = \"blank\"", "eeprom = " + words);

    const SetupRun first = run_setup(dir, pc, "Enter"); // PAL CCIR, as preselected
    EXPECT_TRUE(has(first.trace, "eeprom: WRITE 0 0xC58A")) << first.trace.substr(0, 3000);
    EXPECT_TRUE(has(first.trace, "eeprom: WRITE 1 0x0101"));
    const auto saved = nvram_words(pc);
    ASSERT_EQ(saved.size(), 64u);
    EXPECT_EQ(saved[0], 0xC58A);
    EXPECT_EQ(saved[1], 0x0101);
    // Words 0 to 62 of the new record add up to 0x0B2B in 16 bits, so word 63 has to be 0xF4D5 for
    // the sum to come to 0. It therefore cannot keep its old 0x4444.
    unsigned sum = 0;
    for (int i = 0; i < 64; ++i)
        sum += saved[i];
    EXPECT_EQ(sum & 0xFFFF, 0u);
    for (int i = 2; i < 63; ++i)
        EXPECT_EQ(saved[i], 0x100 + i) << i;
    // The access window was closed: 0x0A to the card's byte, then the VGA's RAM back on.
    const auto closed = first.trace.rfind("mem8 W D3E58 <- 0x000A");
    // The search is for the last close: a 0x0085 written to that byte before it is expected, one
    // after it would mean the window was left open.
    ASSERT_NE(closed, std::string::npos);
    EXPECT_EQ(first.trace.find("mem8 W D3E58 <- 0x0085", closed), std::string::npos);
    EXPECT_TRUE(has(first.trace.substr(closed), "switcher: EEPROM port off"));
    EXPECT_EQ(first.report["eeprom"][63], saved[63]);

    const SetupRun second = run_setup(dir, pc, "");
    EXPECT_FALSE(has(second.screen, "What type of Vendax KINETA cards")) << second.screen;
    EXPECT_FALSE(has(second.trace, "ERASE"));
    EXPECT_EQ(nvram_words(pc), saved);
}

TEST(HardwareScenario, WindowCloseTurnsTheVgaRamBackOn) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", "complete");
    // Spelled out here because run_setup traces the EEPROM and not the VGA.
    std::vector<std::string> args = {"run",
                                     pc.string(),
                                     "--once",
                                     "--keys",
                                     "Enter",
                                     "--trace",
                                     (dir / "vga.txt").string(),
                                     "--trace-devices",
                                     "vga,switcher"};
    const Result result = kineta_pc(args, dir.path());
    ASSERT_NE(result.status, 2) << result.err;
    const std::string trace = read_file(dir / "vga.txt");
    const auto closed = trace.rfind("mem8 W D3E58 <- 0x000A");
    ASSERT_NE(closed, std::string::npos);
    // Searched from the close onwards, since a write to the register before it proves nothing
    // about the RAM afterwards.
    const auto misc = trace.find("out8 W 003C2 <- ", closed);
    ASSERT_NE(misc, std::string::npos) << "the Miscellaneous Output register is written after";
    // The text searched for is 16 characters long, and the six after it are the value, "0x" and
    // four digits; stoul in base 16 accepts the prefix. Bit 1 of the register enables the VGA's
    // RAM.
    const unsigned value = std::stoul(trace.substr(misc + 16, 6), nullptr, 16);
    EXPECT_EQ(value & 0x02, 0x02u) << trace.substr(misc, 40);
}

TEST(HardwareScenario, DoNotDetectWithTheLowCostAudioCard) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", "pal-board-set");
    replace_in_file(pc / "machine.toml", "id = [0x58, 0x98, 0x30, 0x81]",
                    "id = [0x58, 0x98, 0x30, 0x80]");
    const SetupRun run = run_setup(dir, pc, "Down Enter", {"/donotdetect", "/debug"});
    // NTSC CCIR chosen although the record was valid: it is written, never read first.
    EXPECT_FALSE(has(run.trace, "eeprom: READ 0 ")) << run.trace.substr(0, 2000);
    // The blank after the number matters: without it READ 1 would match READ 10 to READ 19 too.
    EXPECT_FALSE(has(run.trace, "eeprom: READ 1 "));
    // The valid record of this PC already held 0x0101 in word 1, so it is the trace that proves
    // the write; the saved image would look the same without one.
    EXPECT_TRUE(has(run.trace, "eeprom: WRITE 1 0x0101"));
    EXPECT_EQ(nvram_words(pc).at(1), 0x0101);
    EXPECT_TRUE(has(run.screen, "no wave")) << run.screen;
}

TEST(HardwareScenario, BusyUpperMemoryWarnsAboutTheFrameBufferAndTheEmsPageFrame) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", "busy-upper-memory");
    const SetupRun warning = run_setup(dir, pc, "F3");
    EXPECT_EQ(warning.result.status, 0);
    EXPECT_TRUE(has(warning.screen, "Moving your KN-TABLO32 VIC in the Cx00 range"))
        << warning.screen;
    // Enter passes the frame buffer warning, and F3 then leaves at the notice behind it.
    const SetupRun ems = run_setup(dir, pc, "Enter F3");
    EXPECT_TRUE(has(ems.screen, "The EMS Page Frame is not available")) << ems.screen;
}

// The installation record that the configuration phase leaves beside SYSTEM.INI tells where
// the survey put the windows and the frame buffer. The first run installs the resident
// driver and restarts; the second one writes the record.
TEST(HardwareScenario, EachFrameBufferLayoutReachesTheInstallationRecord) {
    // `size` in the record is in hexadecimal KB: 40 is 64 KB, 20 is 32 and 10 is 16. Rows with RAM
    // at D000 move the switcher card to CC00, away from that RAM. The frame buffer may share the
    // card's segment, as the rows with both at D000 show.
    struct Layout {
        const char* what;
        const char* ram;      // RAM blocks in upper memory
        const char* switcher; // the switcher card's segment
        const char* frame;    // [frame_buffer] as written
        const char* keys;
    } const layouts[] = {
        {"64 KB at D000", "[]", "0xD000", "address=D000\nsize=40\n", "Space"},
        {"32 KB at D800", "[0xD000]", "0xCC00", "address=D800\nsize=20\n", "Enter Space Enter"},
        {"32 KB at D000", "[0xD800]", "0xD000", "address=D000\nsize=20\n", "Enter Space Enter"},
        {"16 KB at DC00", "[0xD400, 0xD800]", "0xD000", "address=DC00\nsize=10\n",
         "Enter Space Enter"},
        {"none", "[0xD000, 0xD400, 0xD800, 0xDC00]", "0xCC00", "address=0\nsize=0\n",
         "Enter Space Enter"},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        TempDir dir;
        const auto pc = new_pc(dir, "pc", "pal-board-set");
        // The added line lands in the TOML table that holds the matched text; "[]" gives a PC
        // without such RAM.
        replace_in_file(pc / "machine.toml", "size = 0x40 } ]",
                        std::string("size = 0x40 } ]\nram = ") + l.ram);
        replace_in_file(pc / "machine.toml", "segment = 0xD000",
                        std::string("segment = ") + l.switcher);
        // Without --once, so that the run goes on through the restart to the phase that writes the
        // record.
        const Result result = kineta_pc({"run", pc.string(), "--keys", l.keys}, dir.path());
        ASSERT_NE(result.status, 2) << result.err;
        std::string record;
        // `record` stays empty when the file is missing, which the assertion below reports.
        for (const auto& entry : std::filesystem::directory_iterator(pc / "C" / "WINDOWS"))
            if (entry.path().filename() == "KHCINS.INI") record = read_file(entry.path());
        ASSERT_FALSE(record.empty()) << result.err;
        // The record has DOS line ends, so "\n" in the table becomes "\r\n". Matching from the
        // section's heading ties address and size to [frame_buffer].
        EXPECT_TRUE(has(record, std::string("[frame_buffer]\r\n") +
                                    std::regex_replace(l.frame, std::regex("\n"), "\r\n")))
            << record;
        // The + 2 skips "0x": "0xCC00" is looked for as "switcher=CC00".
        EXPECT_TRUE(has(record, std::string("switcher=") + (l.switcher + 2))) << record;
    }
}

TEST(HardwareScenario, BadCardTablesAreRefusedWithThePlaceAndNothingTouched) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc", "complete");
    // Puts the graphics card on the switcher card's segment; D000 is the linear address D0000 in
    // the message.
    replace_in_file(pc / "machine.toml", "segment = 0xC800", "segment = 0xD000");
    // Taken after the edit above, so that a difference can come from the run alone.
    const auto before = tree_listing(pc);
    const Result result = kineta_pc({"run", pc.string(), "--once", "--keys", "Enter"}, dir.path());
    EXPECT_EQ(result.status, 2);
    EXPECT_TRUE(has(result.err, "machine.toml:")) << result.err;
    EXPECT_TRUE(
        has(result.err,
            "[graphics] segment: D0000-D3FFF is already claimed by another device (switcher)"))
        << result.err;
    EXPECT_EQ(tree_listing(pc), before);
}

} // namespace
} // namespace scenario
