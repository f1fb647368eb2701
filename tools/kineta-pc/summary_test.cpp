/*
 * Checks the run summary from the raw facts it is decoded from to the text and JSON it is given
 * out as. The first two tests feed board-set words and SYSTEM.INI text to the decoders and compare
 * the facts that come back. The others build Summary values by hand, largely through
 * `full_summary`, and pass them to the writers, with the JSON also read back. Nothing here starts
 * a run or touches a file, so the paths in the data need not exist.
 */
#include "tools/kineta-pc/summary.h"

#include <gtest/gtest.h>

#include <numeric>

namespace launcher {
namespace {

// A record of `word0`, `word1`, zeros and the checksum word that makes the sum 0, then
// `adjust` added to word 63.
std::array<std::uint16_t, 64> record(std::uint16_t word0, std::uint16_t word1, int adjust = 0) {
    std::array<std::uint16_t, 64> words{};
    words[0] = word0;
    words[1] = word1;
    words[2] = 0x1234; // a word setup does not interpret, still counted
    // Words 0 to 62 are added up, and word 63 then brings the 16-bit total to 0. For 0xC58A and
    // 0x0101 the sum with 0x1234 is 0xD8BF, so word 63 becomes 0x2741 and the total wraps to
    // 0x10000. With `adjust` -1 it is 0x2740 and the total 0xFFFF, a record whose only flaw is its
    // checksum.
    const std::uint16_t sum =
        static_cast<std::uint16_t>(std::accumulate(words.begin(), words.begin() + 63, 0u));
    words[63] = static_cast<std::uint16_t>(-sum + adjust);
    return words;
}

// Cases 0 to 3 give the three types, and 0x0102 and 0x0202 both mean square pixels. In cases 4 and
// 5 the record stays valid though no type fits: square pixels on a PAL card have a name but no
// type, and without a card only "CCIR" is known. Cases 6 to 9 each break one thing: the checksum,
// word 1, word 0, or, with 64 zeros, everything but the checksum, since zeros also add up to 0.
TEST(Summary, RecordDecoded) {
    struct Case {
        std::array<std::uint16_t, 64> words;
        std::optional<bool> pal;
        bool valid;
        std::optional<int> type;
        std::optional<std::string> name, format;
    };
    const Case cases[] = {
        /* 0 */ {record(0xC58A, 0x0101), true, true, 3, "PAL CCIR", "720 x 576"},
        /* 1 */ {record(0xC58A, 0x0101), false, true, 2, "NTSC CCIR", "720 x 480"},
        /* 2 */ {record(0xC58A, 0x0102), false, true, 1, "NTSC Square Pixels", "640 x 480"},
        /* 3 */ {record(0xC58A, 0x0202), false, true, 1, "NTSC Square Pixels", "640 x 480"},
        /* 4 */
        {record(0xC58A, 0x0102), true, true, std::nullopt, "PAL Square Pixels", std::nullopt},
        /* 5 */ {record(0xC58A, 0x0101), std::nullopt, true, std::nullopt, "CCIR", std::nullopt},
        /* 6 */ {record(0xC58A, 0x0101, -1), true, false, std::nullopt, std::nullopt, std::nullopt},
        /* 7 */ {record(0xC58A, 0x0103), true, false, std::nullopt, std::nullopt, std::nullopt},
        /* 8 */ {record(0xC58B, 0x0101), true, false, std::nullopt, std::nullopt, std::nullopt},
        /* 9 */
        {std::array<std::uint16_t, 64>{}, true, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        // The index in a failure message matches the number in the comment before each case, so
        // keep those numbers in step when adding one.
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        const RecordFacts facts = decode_record(c.words, c.pal);
        EXPECT_EQ(facts.valid, c.valid);
        EXPECT_EQ(facts.type, c.type);
        EXPECT_EQ(facts.name, c.name);
        EXPECT_EQ(facts.pixel_format, c.format);
        // The words are expected back even from an invalid record, so a reader of the report can
        // still see what the card held.
        EXPECT_EQ(facts.words, std::vector<std::uint16_t>(c.words.begin(), c.words.end()));
    }
}

// The base is read as hexadecimal without a prefix, so "2a0" is 0x2A0. The section may follow
// others (case 1) and lines may end in "\r\n" or "\n" (case 6), but the header must match in case:
// "[386enh]" in case 4 gives no ports.
TEST(Summary, PortsReadFromTheLinesAfterTheHeader) {
    struct Case {
        const char* text;
        std::vector<PortFacts> ports;
    };
    const Case cases[] = {
        /* 0 */ {"[386Enh]\r\nemmexclude=c800-dfff\r\nCOM3Base=2a0\r\nCOM3Irq=5\r\n"
                 "MaxCOMPort=3\r\ndevice=x\r\n",
                 {{0x2A0, 5, 3}}},
        /* 1 */
        {"[boot]\r\n[386Enh]\r\nemmexclude=c800-dfff\r\nCOM3Base=3e8\r\nCOM3Irq=5\r\n"
         "COM4Base=2e8\r\nCOM4Irq=3\r\nMaxCOMPort=4\r\n",
         {{0x3E8, 5, 3}, {0x2E8, 3, 4}}},
        /* 2 */ {"[386Enh]\r\nemmexclude=c800-dfff\r\ndevice=x\r\n", {}},
        // A port line elsewhere in the section is the user's own, not the installation's.
        /* 3 */ {"[386Enh]\r\nemmexclude=c800-dfff\r\nkeyboard=x\r\nCOM1Base=3F8\r\n", {}},
        /* 4 */ {"[386enh]\r\nCOM3Base=2a0\r\nCOM3Irq=5\r\n", {}},
        /* 5 */ {"", {}},
        // Shared line: two ports on IRQ 5.
        /* 6 */
        {"[386Enh]\nemmexclude=c800-dfff\nCOM3Base=2a0\nCOM3Irq=5\nCOM4Base=2a8\n"
         "COM4Irq=5\nMaxCOMPort=4\n",
         {{0x2A0, 5, 3}, {0x2A8, 5, 4}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(ports_in_system_ini(cases[i].text), cases[i].ports);
    }
}

// Fills every field, so that a field lost by a writer or reader shows up in the tests that use
// this. The braces in `files` stand for created, changed and deleted, in that order.
Summary full_summary() {
    Summary s;
    s.outcome = Outcome::Failed;
    s.message = "KINETA Homespun Composer needs Windows 3.1 or later.";
    s.boots = 2;
    s.pc_folder = "/tmp/pc";
    s.files["C"] = {{"C:\\CONFIG.XDV"}, {"C:\\CONFIG.SYS"}, {}};
    s.files["A"] = {{}, {}, {"A:\\OLD.TXT"}};
    s.record = decode_record(record(0xC58A, 0x0101), true);
    s.ports = {{0x2A0, 5, 3}};
    s.group = GroupFacts{"Vendax Kineta", "C:\\WINDOWS\\VENDAXKI.GRP", "created", {"A", "B"}};
    s.outputs = {{"report", "/tmp/r.json"}, {"html", "/tmp/r.html"}, {"screen", "/tmp/s.txt"}};
    return s;
}

// The JSON goes through text and a parser, as it would in a report file, and the defaulted == then
// compares every field. The second summary leaves most optional fields empty, so absent values
// must survive the trip too.
TEST(Summary, JsonReadsBackAsItWasWritten) {
    std::vector<Summary> summaries{full_summary(), Summary{}};
    summaries[1].outcome = Outcome::NoKeys;
    summaries[1].message = "A:\\SETUP.EXE waited for a key at boot 1";
    for (std::size_t i = 0; i < summaries.size(); ++i) {
        SCOPED_TRACE(i);
        const auto text = summary_json(summaries[i]).dump();
        EXPECT_EQ(summary_from_json(nlohmann::ordered_json::parse(text)), summaries[i]);
    }
}

TEST(Summary, JsonWithoutAFieldIsRefusedByName) {
    auto json = summary_json(full_summary());
    json.erase("boots");
    try {
        summary_from_json(json);
        // Reached only if nothing was thrown. An exception of another type would pass the handler
        // below and fail the test as well.
        FAIL() << "a summary without boots was read";
    } catch (const std::runtime_error& bad) {
        EXPECT_NE(std::string(bad.what()).find("boots"), std::string::npos) << bad.what();
    }
}

// A message reaches the headline only for some outcomes: "failed" and "ended" carry it, while
// "no-keys" and "restart-loop" use fixed words although a message is set here. Names must convert
// both ways, and the JSON's "text" must equal the headline.
TEST(Summary, HeadlineForEachOutcome) {
    struct Case {
        Outcome outcome;
        std::optional<std::string> message;
        const char* name;
        const char* headline;
    };
    const Case cases[] = {
        {Outcome::Completed, std::nullopt, "completed", "completed"},
        {Outcome::Cancelled, std::nullopt, "cancelled", "cancelled at the user's request"},
        {Outcome::NoKeys, "A:\\SETUP.EXE waited", "no-keys", "stopped: the key script ran out"},
        {Outcome::RestartLoop, "x", "restart-loop", "stopped: the PC restarted at every boot"},
        {Outcome::Failed, "it broke", "failed", "failed: it broke"},
        {Outcome::Interrupted, std::nullopt, "interrupted", "interrupted"},
        {Outcome::Ended, "help shown", "ended", "ended: help shown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Summary s;
        s.outcome = c.outcome;
        s.message = c.message;
        EXPECT_EQ(outcome_name(c.outcome), c.name);
        EXPECT_EQ(outcome_of(c.name), c.outcome);
        EXPECT_EQ(summary_headline(s), c.headline);
        EXPECT_EQ(summary_json(s)["text"], c.headline);
    }
    EXPECT_EQ(outcome_of("finished"), std::nullopt);
}

// Each line is searched for separately, so the order of lines is not checked. The "\n" in each
// string makes sure that nothing follows the expected words on that line.
TEST(Summary, TextNamesEveryFact) {
    const std::string text = summary_text(full_summary());
    for (const char* line : {
             "kineta-pc: failed: KINETA Homespun Composer needs Windows 3.1 or later.\n",
             "  boots: 2\n",
             "  PC folder: /tmp/pc\n",
             "  A: deleted 1: A:\\OLD.TXT\n",
             "  C: created 1: C:\\CONFIG.XDV\n",
             "  C: changed 1: C:\\CONFIG.SYS\n",
             "  board-set record: valid, type 3 PAL CCIR (720 x 576)\n",
             "  deck-control port: COM3 at 0x2A0, IRQ 5\n",
             "  Program Manager group: \"Vendax Kineta\" created in C:\\WINDOWS\\VENDAXKI.GRP "
             "(2 items)\n",
             "  report: /tmp/r.json\n",
             "  html: /tmp/r.html\n",
         })
        EXPECT_NE(text.find(line), std::string::npos) << line << "in:\n" << text;
}

} // namespace
} // namespace launcher
