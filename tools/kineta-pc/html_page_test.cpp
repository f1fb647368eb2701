/*
 * Builds small reports in JSON, turns them into pages with html_page and looks for exact pieces of
 * markup in the result. The tests add what they are about to base_report, using screen and run for
 * the programs and record_words for the EEPROM. The page is searched as plain text with has, count
 * and fact, so a change of attribute order or spacing in a section breaks expectations here too.
 * No state passes from one test to another.
 */
#include "tools/kineta-pc/html_page.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

namespace launcher {
namespace {

using Json = nlohmann::ordered_json;

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t found = 0;
    // The search goes on one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++found;
    return found;
}

bool has(const std::string& text, const std::string& what) {
    return text.find(what) != std::string::npos;
}

// The characters of UTF-8 `text`: its bytes that do not continue a character.
std::size_t cells(const std::string& text) {
    std::size_t n = 0;
    // A continuing byte is 10xxxxxx in binary, so masked with 0xC0 it gives 0x80. The frame corner
    // E2 95 94 thus adds 1 + 0 + 0: one cell for three bytes.
    for (const char c : text)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// A screen of 25 rows: `top` on the first row in `attr`, the rest blank in light grey on black.
Json screen(const std::string& top, const std::string& attr) {
    Json rows = Json::array(), attrs = Json::array();
    for (int row = 0; row < 25; ++row) {
        const std::string text = row == 0 ? top : "";
        std::string colours;
        for (std::size_t cell = 0; cell < 80; ++cell)
            colours += row == 0 && cell < cells(top) ? attr : "07";
        // The padding is counted in cells, so a row with frame characters is still 80 cells wide
        // although it has more bytes. `top` may have at most 80 cells: the subtraction is unsigned
        // and would wrap round to a huge length.
        rows.push_back(text + std::string(80 - cells(text), ' '));
        attrs.push_back(colours);
    }
    // nlohmann makes an object of a braced list when each element is itself a pair that starts
    // with a string, and an array otherwise. Json::array is used where a list is meant whatever it
    // holds.
    return {{"screen", rows}, {"attrs", attrs}};
}

// A program that ended normally with status 0 and `last` as its last screen. It has no "screens"
// list, so kept_screens takes the run itself as its one screen until a test adds such a list.
Json run(const std::string& program, int boot, const Json& last) {
    Json r = {{"program", program},    {"args", Json::array()}, {"boot", boot},
              {"end", "exit"},         {"status", 0},           {"console", ""},
              {"files", Json::array()}};
    r["screen"] = last["screen"];
    r["attrs"] = last["attrs"];
    return r;
}

Json base_report() {
    return {{"machine", "Complete board set"},
            {"boots", 1},
            {"virtual_ms", 100},
            {"boot_messages", Json::array()},
            {"files", Json::array()},
            {"runs", Json::array()}};
}

// A valid record: the signature, `format` and a checksum word that makes the sum 0.
std::vector<std::uint16_t> record_words(std::uint16_t format) {
    std::vector<std::uint16_t> words(64, 0);
    words[0] = 0xC58A;
    words[1] = format;
    words[7] = 0x1234; // words 2 to 62 are the card's own, counted in the sum
    // Word 63 is left out of the sum and then set to what is missing to 0x10000. For format
    // 0x0101: C58A + 0101 + 1234 = D8BF, so word 63 becomes 2741.
    std::uint16_t sum = 0;
    for (int i = 0; i < 63; ++i)
        sum = static_cast<std::uint16_t>(sum + words[i]);
    words[63] = static_cast<std::uint16_t>(-sum);
    return words;
}

// The text of the element with this id, still escaped, up to the next tag. The id must be the last
// attribute of its tag, as the search text ends with the closing bracket. An id the page lacks
// gives "(none)", which lets a test check that a fact is left out.
std::string fact(const std::string& page, const std::string& id) {
    const std::string open = "id=\"" + id + "\">";
    const auto at = page.find(open);
    if (at == std::string::npos) return "(none)";
    const auto start = at + open.size();
    return page.substr(start, page.find('<', start) - start);
}

TEST(HtmlPage, EveryTextFromThePcIsEscaped) {
    // Holds the characters with a meaning in HTML text and attributes: angle brackets, ampersand
    // and both quotes. It goes into the report's text fields below, from the machine's name to the
    // group's items.
    const std::string evil = "<script>alert('x')</script>&\"";
    Json report = base_report();
    report["machine"] = evil;
    report["files"] = Json::array({{{"path", "C:\\" + evil},
                                    {"change", "changed"},
                                    {"diff", "--- a\n+++ b\n@@ -1 +1 @@\n-" + evil + "\n+x\n"}}});
    Json r = run("A:\\" + evil, 1, screen(evil, "1F"));
    r["console"] = evil;
    r["args"] = Json::array({evil});
    report["runs"].push_back(r);
    report["windows"] = {
        {"version", {3, 10}},
        {"events",
         Json::array({{{"kind", "dde"}, {"command", evil}, {"ack", "negative"}},
                      {{"kind", "message_box"},
                       {"caption", evil},
                       {"text", evil},
                       {"style", 4},
                       {"result", 7}},
                      {{"kind", "script"},
                       {"module", evil},
                       {"function", evil},
                       {"result", 0},
                       {"before", {{"strings", Json::array({{{"id", 8000}, {"text", evil}}})}}},
                       {"after", {{"strings", Json::array()}}}}})}};
    report["summary"] = {
        {"text", evil},
        {"group",
         {{"name", evil}, {"file", evil}, {"action", evil}, {"items", Json::array({evil})}}}};
    const std::string page = html_page(report);
    EXPECT_EQ(count(page, "<script"), 1u) << "only the page's own script";
    EXPECT_FALSE(has(page, evil));
    EXPECT_FALSE(has(page, "alert('x')"));
    // The checks above would also pass on a page that dropped the texts, so the escaped form has
    // to turn up in many places.
    EXPECT_GT(count(page, "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt;&amp;&quot;"), 10u);
}

TEST(HtmlPage, NeedsNothingBesideIt) {
    Json report = base_report();
    report["runs"].push_back(run("A:\\SETUP.EXE", 1, screen("hello", "1F")));
    const std::string page = html_page(report);
    // The search covers the report's texts as well as the style and script, so this report must
    // not contain such a string itself.
    for (const char* outside : {"http:", "https:", "src=", "<link", "@import", "url(", "//cdn"}) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(has(page, outside));
    }
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_TRUE(has(page, "<meta charset=\"utf-8\">"));
}

TEST(HtmlPage, ScreensInTheirColoursOneSpanPerRunOfAnAttribute) {
    Json report = base_report();
    // Four cells in six bytes: the frame corner takes three. The '<' also ends the last \x escape,
    // since it is no hex digit.
    Json last = screen("AB\xE2\x95\x94<", "1F");
    // Cells 2 and 3 (the frame corner and '<') yellow on red.
    std::string attrs = last["attrs"][0];
    attrs.replace(4, 4, "4E4E");
    last["attrs"][0] = attrs;
    report["runs"].push_back(run("A:\\SETUP.EXE", 1, last));
    const std::string page = html_page(report);
    // 1F is background 1 and text colour F, hence fF b1. The blank cells after the first four
    // share 07 and open a third span. If cells were counted by bytes, the '<' after the corner
    // would get the wrong colour.
    EXPECT_TRUE(has(page, "<span class=\"fF b1\">AB</span><span class=\"fE b4\">\xE2\x95\x94&lt;"
                          "</span><span class=\"f7 b0\">"));
    EXPECT_EQ(count(page, "<figure id=\"screen-"), 1u);
}

TEST(HtmlPage, KeptScreensInOrderBeforeTheLastScreen) {
    Json report = base_report();
    Json first = run("A:\\SETUP.EXE", 1, screen("last of run 1", "1F"));
    first["end"] = "restart";
    first["warm"] = true;
    Json kept = Json::array();
    for (const auto& [ms, why, text] :
         {std::tuple{10, "notice", "Please wait"}, std::tuple{20, "key", "Press a key"},
          std::tuple{30, "end", "last of run 1"}}) {
        Json s = screen(text, "1F");
        s["ms"] = ms;
        s["why"] = why;
        kept.push_back(s);
    }
    // With a "screens" list the run's own last screen is not taken as well, so run 1 gives three
    // screens and run 2, which has no list, gives one: four figures.
    first["screens"] = kept;
    report["runs"].push_back(first);
    report["runs"].push_back(run("A:\\SETUP.EXE", 2, screen("only the last", "1F")));
    const std::string page = html_page(report);
    EXPECT_EQ(count(page, "<figure id=\"screen-"), 4u);
    const auto wait = page.find(">Please wait");
    const auto key = page.find(">Press a key");
    const auto second = page.find(">only the last");
    ASSERT_NE(wait, std::string::npos);
    EXPECT_LT(wait, key);
    EXPECT_LT(key, second);
    EXPECT_TRUE(has(page, "Screen 1 of 4: boot 1, A:\\SETUP.EXE, at 10 ms, a notice"));
    // Run 2 has neither "ms" nor "why"; the closing tag in the search text shows that the caption
    // stops after the program.
    EXPECT_TRUE(has(page, "Screen 4 of 4: boot 2, A:\\SETUP.EXE</figcaption>"));
    // The timeline links each run to its screens and says how it ended.
    EXPECT_TRUE(has(page, "restarted the PC (warm)</span> <span class=\"screens\">screens "
                          "<a href=\"#screen-1\">1</a> <a href=\"#screen-2\">2</a> "
                          "<a href=\"#screen-3\">3</a></span>"));
    EXPECT_TRUE(has(page, "<h3>Boot 2</h3>"));
}

// Each case after the first two breaks one condition of a valid record and keeps the others, so a
// "no" can be traced to it: the sum, the format code or the signature.
TEST(HtmlPage, RecordDecodedBesideItsWords) {
    struct Case {
        const char* name;
        std::vector<std::uint16_t> words;
        const char* valid;
        const char* format;
        const char* sum;
    };
    std::vector<std::uint16_t> reset = record_words(0x0101);
    --reset[63]; // what the board-set reset does
    std::vector<std::uint16_t> unsigned_record = record_words(0x0102);
    unsigned_record[0] = 0xFFFF;
    // Word 63 takes up the change in word 0, so the sum stays 0 and the signature alone is wrong:
    // 2740 + C58A - FFFF is ECCB in 16 bits.
    unsigned_record[63] = static_cast<std::uint16_t>(unsigned_record[63] + 0xC58A - 0xFFFF);
    const Case cases[] = {
        /* 0 */ {"CCIR", record_words(0x0101), "yes", "CCIR (720 pixels a line)", "0000 (right)"},
        /* 1 */
        {"square pixels", record_words(0x0102), "yes", "square pixels (640 pixels a line)",
         "0000 (right)"},
        /* 2 */ {"reset", reset, "no", "CCIR (720 pixels a line)", "FFFF (wrong: not 0000)"},
        /* 3 */
        {"unknown format", record_words(0x0103), "no", "none (an unknown code)", "0000 (right)"},
        /* 4 */
        {"no signature", unsigned_record, "no", "square pixels (640 pixels a line)",
         "0000 (right)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json report = base_report();
        report["eeprom"] = c.words;
        const std::string page = html_page(report);
        EXPECT_EQ(fact(page, "record-valid"), c.valid);
        EXPECT_EQ(fact(page, "record-pixel-format"), c.format);
        EXPECT_EQ(fact(page, "record-sum"), c.sum);
        char last[8];
        std::snprintf(last, sizeof last, "%04X<", c.words[63]);
        EXPECT_TRUE(has(page, std::string("title=\"word 63: checksum\">") + last));
    }
    EXPECT_EQ(fact(html_page(base_report()), "record-valid"), "(none)");
}

TEST(HtmlPage, RecordWordsDecodedAndTheSummaryAddsTheBoardSet) {
    Json report = base_report();
    report["eeprom"] = record_words(0x0102);
    report["summary"] = {{"record",
                          {{"valid", true},
                           {"pixel", "square"},
                           {"standard", "NTSC"},
                           {"type", 1},
                           {"name", "NTSC Square Pixels"},
                           {"pixel_format", "640 x 480"},
                           {"words", record_words(0x0102)}}}};
    const std::string page = html_page(report);
    EXPECT_EQ(fact(page, "record-valid"), "yes");
    EXPECT_EQ(fact(page, "record-pixel-format"), "square pixels (640 pixels a line)");
    EXPECT_EQ(fact(page, "record-standard"), "NTSC (from the graphics card)");
    EXPECT_EQ(fact(page, "record-type"), "1");
    EXPECT_EQ(fact(page, "record-name"), "NTSC Square Pixels");
    EXPECT_EQ(fact(page, "record-picture"), "640 x 480");

    // Without a graphics card the summary knows no standard and no choice.
    report["summary"]["record"]["standard"] = nullptr;
    // A null has to count as a missing field: the row is then left out, and the type does not show
    // as 0.
    report["summary"]["record"]["type"] = nullptr;
    report["summary"]["record"]["pixel_format"] = nullptr;
    report["summary"]["record"]["name"] = "Square Pixels";
    const std::string bare = html_page(report);
    EXPECT_EQ(fact(bare, "record-name"), "Square Pixels");
    for (const char* id : {"record-standard", "record-type", "record-picture"}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(fact(bare, id), "(none)");
    }
}

TEST(HtmlPage, DiffLinesMarkedAndDosLineEndsHidden) {
    Json report = base_report();
    // The lines of the DOS file have a CR before the LF, the header and hunk lines have LF alone.
    // The last diff line removes a line that itself starts with a dash.
    report["files"] = Json::array(
        {{{"path", "C:\\CONFIG.SYS"},
          {"change", "changed"},
          {"diff", "--- C:\\CONFIG.SYS\n+++ C:\\CONFIG.SYS\n@@ -1 +1,2 @@\n FILES=40\r\n"
                   "+DEVICE=C:\\KINDRV.SYS\r\n-- old\r\n"}},
         {{"path", "C:\\SETUP.EXE"}, {"change", "created"}}});
    const std::string page = html_page(report);
    EXPECT_TRUE(has(page, "<div class=\"file-diff\" data-path=\"C:\\CONFIG.SYS\">"));
    EXPECT_TRUE(has(page, "<span class=\"head\">--- C:\\CONFIG.SYS</span>\n"
                          "<span class=\"head\">+++ C:\\CONFIG.SYS</span>\n"
                          "<span class=\"hunk\">@@ -1 +1,2 @@</span>\n"
                          "<span> FILES=40</span>\n"
                          "<span class=\"add\">+DEVICE=C:\\KINDRV.SYS</span>\n"
                          "<span class=\"del\">-- old</span>\n"));
    EXPECT_FALSE(has(page, "\r"));
    EXPECT_EQ(count(page, "class=\"file-diff\""), 1u) << "a file without a diff has none";
}

TEST(HtmlPage, WindowsEventsWithTheirTablesAndAnswers) {
    Json report = base_report();
    report["windows"] = {
        {"version", {3, 10}},
        {"events",
         Json::array(
             {{{"kind", "module"},
               {"name", "NVRESET.DLL"},
               {"path", ""},
               {"loaded", false},
               {"error", "not found"}},
              {{"kind", "script"},
               {"module", "SETUPAUX"},
               {"function", "CHERCHEKINETA"},
               {"result", 0},
               {"before",
                {{"strings", Json::array({{{"id", 8000}, {"text", "NUL"}}})},
                 {"numbers", Json::array({{{"id", 8002}, {"value", 6144}}})}}},
               {"after",
                {{"strings", Json::array({{{"id", 8000}, {"text", "C:\\KINETA"}}})},
                 {"numbers", Json::array({{{"id", 8002}, {"value", 6144}}})}}}},
              {{"kind", "dde"}, {"command", "[CreateGroup(Vendax Kineta)]"}, {"ack", "positive"}},
              {{"kind", "message_box"},
               {"caption", "Setup"},
               {"text", "Configure now?"},
               {"style", 36},
               {"result", 7}},
              {{"kind", "dialog"},
               {"module", "SETUPAUX"},
               {"name", "CBSELECT"},
               {"result", nullptr}}})}};
    const std::string page = html_page(report);
    EXPECT_TRUE(has(page, "Windows version 3.10"));
    EXPECT_TRUE(has(page, "<span class=\"refused\">refused: not found</span>"));
    // A row is marked when its value differs before and after: string 8000 went from NUL to
    // C:\KINETA, number 8002 stayed 6144. Strings are quoted, numbers are not.
    EXPECT_TRUE(has(page, "<tr class=\"changed\"><td>8000</td><td>&quot;NUL&quot;</td>"
                          "<td>&quot;C:\\KINETA&quot;</td></tr>"));
    EXPECT_TRUE(has(page, "<tr><td>8002</td><td>6144</td><td>6144</td></tr>"));
    EXPECT_TRUE(has(page, "<span class=\"positive\">acknowledged positive</span>"));
    // Style 36 is 32 + 4, and in a Windows message box the 4 asks for Yes and No; result 7 is the
    // No button.
    EXPECT_TRUE(has(page, "(Yes, No): <q>Configure now?</q> <span class=\"end\">answered No"));
    EXPECT_TRUE(has(page, "CBSELECT</code> <span class=\"end\">still open when the key script"));
}

TEST(HtmlPage, MissingPartsGiveNotes) {
    const std::string page = html_page(base_report());
    for (const char* note :
         {"The run kept no screen.", "The PC has no switcher card, so there is no record.",
          "The run changed no text file.", "The PC has no Windows part in this report.",
          "The run made or updated no group."}) {
        SCOPED_TRACE(note);
        EXPECT_TRUE(has(page, note));
    }
    // A report that is not even an object has to give a page too, so the lookups in the sections
    // must not throw on a part that is missing or of the wrong type.
    EXPECT_NO_THROW(html_page(Json::array({1, 2})));
}

} // namespace
} // namespace launcher
