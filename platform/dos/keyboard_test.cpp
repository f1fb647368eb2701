// The key script and function 08h.
#include "platform/bus/machine.h"
#include "platform/bus/pc.h"
#include "platform/dos/dos.h"
#include "platform/dos/keyboard.h"
#include "platform/dos/test_pc.h"

#include <gtest/gtest.h>

namespace dos {
namespace {

// Key comparison covers all four fields, so the scan code matters: the named Enter is ch(13,
// 0x1C), while the raw #13 is ch(13) with scan 0.
Key ch(std::uint8_t code, std::uint8_t scan_code = 0) {
    return {Key::Kind::Character, code, scan_code, 0};
}
Key ext(std::uint8_t scan_code) {
    return {Key::Kind::Extended, 0, scan_code, 0};
}
Key click(int control) {
    return {Key::Kind::Click, 0, 0, control};
}

// Checks that a text gives exactly these keys, in order. A blank carries scan 0x39 whether it
// comes from Space or from inside quotes, but letters and raw codes carry none.
TEST(KeyScript, GoodTokens) {
    struct Case {
        const char* text;
        std::vector<Key> keys;
    } cases[] = {
        {"Enter enter ENTER", {ch(13, 0x1C), ch(13, 0x1C), ch(13, 0x1C)}},                // 0
        {"Esc Tab Space Backspace", {ch(27, 1), ch(9, 0x0F), ch(32, 0x39), ch(8, 0x0E)}}, // 1
        {"F1 f3 F10", {ext(0x3B), ext(0x3D), ext(0x44)}},                                 // 2
        {"Up Down Left Right", {ext(0x48), ext(0x50), ext(0x4B), ext(0x4D)}},             // 3
        {"Home End PgUp PgDn", {ext(0x47), ext(0x4F), ext(0x49), ext(0x51)}},             // 4
        {"Ins Delete alt+f4", {ext(0x52), ext(0x53), ext(0x6B)}},                         // 5
        {"y N \\ \" #", {ch('y'), ch('N'), ch('\\'), ch('"'), ch('#')}},                  // 6
        {"\"C:\\WIN\"", {ch('C'), ch(':'), ch('\\'), ch('W'), ch('I'), ch('N')}},         // 7
        {"\"a b\" \"\"", {ch('a'), ch(' ', 0x39), ch('b')}}, // 8: blanks inside quotes
        {"#13 #0x1b #0XfF #0 #255", {ch(13), ch(27), ch(255), ch(0), ch(255)}}, // 9
        {"Click:1 click:65535", {click(1), click(65535)}},                      // 10
        {"  \t\n y \r\n  ", {ch('y')}},                                         // 11
        {"", {}},                                                               // 12
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto script = parse_key_script(cases[i].text);
        ASSERT_TRUE(script.ok()) << script.error->message();
        EXPECT_EQ(script.keys, cases[i].keys);
    }
}

TEST(KeyScript, BadTokensAreNamedWithTheirPlace) {
    using namespace std::literals;
    constexpr const char* control = "control character (use a key name or #N)";
    struct Case {
        // A string_view keeps its length, so case 21 can hold a NUL; a const char* would end at
        // it.
        std::string_view text;
        std::string_view token;
        std::size_t line, column;
        const char* reason;
    } cases[] = {
        {"Enter F11", "F11", 1, 7, "unknown key name"},                          // 0
        {"y\n  Esc Ctrl+C", "Ctrl+C", 2, 7, "unknown key name"},                 // 1
        {"#256", "#256", 1, 1, "raw code must be #0 to #255 or #0x00 to #0xFF"}, // 2
        {"#", "#", 1, 1, nullptr}, // 3: one character: fine
        {"#x1", "#x1", 1, 1, "raw code must be #0 to #255 or #0x00 to #0xFF"},               // 4
        {"#0x", "#0x", 1, 1, "raw code must be #0 to #255 or #0x00 to #0xFF"},               // 5
        {"#0x100", "#0x100", 1, 1, "raw code must be #0 to #255 or #0x00 to #0xFF"},         // 6
        {"#-1", "#-1", 1, 1, "raw code must be #0 to #255 or #0x00 to #0xFF"},               // 7
        {"Click:", "Click:", 1, 1, "control id must be a number from 0 to 65535"},           // 8
        {"Click:x", "Click:x", 1, 1, "control id must be a number from 0 to 65535"},         // 9
        {"Click:65536", "Click:65536", 1, 1, "control id must be a number from 0 to 65535"}, // 10
        {"a \"open text", "\"open text", 1, 3, "unterminated quoted text"},                  // 11
        {"\"ab\"cd", "\"ab\"cd", 1, 1, "quoted text must end the token"},                    // 12
        {"\xC3\xA9", "\xC3\xA9", 1, 1, "unknown key name"},                        // 13: UTF-8 é
        {"\xE9", "\xE9", 1, 1, "not an ASCII character (use #N for other codes)"}, // 14
        {"\"caf\xE9\"", "\"caf\xE9\"", 1, 1,
         "quoted text holds a character that is not printable ASCII (use #N)"}, // 15
        {"yes", "yes", 1, 1, "unknown key name"},                               // 16
        {"Enter \x1B", "\x1B", 1, 7, control},                                  // 17: ESC
        {"\x01", "\x01", 1, 1, control},                                        // 18
        {"y\n y\x7F", "\x7F", 2, 3, control},                                   // 19: DEL
        {"Enter\bEsc", "\b", 1, 6, control},                                    // 20
        {"Tab \0 Tab"sv, "\0"sv, 1, 5, control},                                // 21: NUL
        {"\"ab\x1B\"", "\x1B", 1, 4, control},                                  // 22: quoted
        {"#\x1B", "\x1B", 1, 2, control},                                       // 23
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto script = parse_key_script(cases[i].text);
        if (!cases[i].reason) {
            EXPECT_TRUE(script.ok());
            continue;
        }
        ASSERT_FALSE(script.ok());
        // The good Enter before F11 in case 0 is dropped too, so a program never gets half a
        // script.
        EXPECT_TRUE(script.keys.empty());
        EXPECT_EQ(script.error->token, cases[i].token);
        EXPECT_EQ(script.error->line, cases[i].line);
        EXPECT_EQ(script.error->column, cases[i].column);
        EXPECT_EQ(script.error->reason, cases[i].reason);
    }
    EXPECT_EQ(parse_key_script("Enter F11").error->message(),
              "line 1, column 7: unknown key name 'F11'");
    EXPECT_EQ(parse_key_script("\n\x1B[A").error->message(),
              "line 2, column 1: control character (use a key name or #N) '\\x1B'")
        << "the character is shown by its code";
}

// In a file, #13 stays a raw code and a quoted # stays a character. Case 3 types # twice, once
// quoted and once as code 35, then drops a comment after the tab.
TEST(KeyScript, CommentsAndBlankLinesInFiles) {
    struct Case {
        const char* text;
        KeySyntax syntax;
        std::vector<Key> keys;
    } cases[] = {
        {"# the board set\nDown\n\n   \nEnter # confirm\n#\n",
         KeySyntax::File,
         {ext(0x50), ch(13, 0x1C)}},                                                        // 0
        {"y # n Enter", KeySyntax::CommandLine, {ch('y'), ch('#'), ch('n'), ch(13, 0x1C)}}, // 1
        {"#13 # a comment\n#0x1b", KeySyntax::File, {ch(13), ch(27)}},             // 2: raw codes
        {"\"#\" #35\t# typed\r\nn", KeySyntax::File, {ch('#'), ch('#'), ch('n')}}, // 3
        {"# \"open text", KeySyntax::File, {}}, // 4: nothing in a comment is read
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const auto script = parse_key_script(cases[i].text, cases[i].syntax);
        ASSERT_TRUE(script.ok()) << script.error->message();
        EXPECT_EQ(script.keys, cases[i].keys);
    }
    const auto bad = parse_key_script("# one\n\nDown F13 # two\n", KeySyntax::File);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error->message(), "line 3, column 6: unknown key name 'F13'");
    // Control characters are refused even inside a comment, unlike the unclosed quote of case 4.
    // '# a stray ' is ten characters, so ESC is at column 11.
    const auto in_comment = parse_key_script("Enter\n# a stray \x1B here\n", KeySyntax::File);
    ASSERT_FALSE(in_comment.ok());
    EXPECT_EQ(in_comment.error->message(),
              "line 2, column 11: control character (use a key name or #N) '\\x1B'");
}

TEST(KeyScript, NamesOfKeys) {
    EXPECT_EQ(key_name(ext(scan::F3)), "F3");
    EXPECT_EQ(key_name(ch(13, 0x1C)), "Enter");
    EXPECT_EQ(key_name(click(7)), "Click:7");
    EXPECT_EQ(key_name(ch('q')), "");
    EXPECT_FALSE(named_key("F0"));
}

using Console = testing::TestPc;

// Reads a whole script through getch(): an ordinary key takes one call, an extended key two, first
// 0 and then its scan code.
TEST_F(Console, GetchGivesCodesAndZeroThenScanCodes) {
    dos().set_keyboard(std::make_shared<ScriptKeyboard>(
        parse_key_script("Enter Esc F3 Up Down Left Right Home End PgUp PgDn Ins Delete "
                         "F1 F10 Alt+F4 Click:9 \"y\" #0xE9 Backspace")
            .keys));
    // The 20 keys give 33 values: 14 extended keys give two, five ordinary keys one, and Click:9
    // none, so 'y' comes straight after the 0x6B of Alt+F4.
    const int expected[] = {13,   27,   0,    0x3D, 0,    0x48, 0,    0x50, 0,    0x4B, 0,
                            0x4D, 0,    0x47, 0,    0x4F, 0,    0x49, 0,    0x51, 0,    0x52,
                            0,    0x53, 0,    0x3B, 0,    0x44, 0,    0x6B, 'y',  0xE9, 8};
    // Taken before the first read, so the difference at the end covers every wait: 20 keys at 150
    // ms are at least 3 seconds of virtual time.
    const auto start = machine_.clock().now();
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(getch(), expected[i]);
    }
    EXPECT_THROW(getch(), KeysExhausted);
    // Waiting for 20 keys took a typist's time: the clocks moved.
    EXPECT_GE(machine_.clock().now() - start, 20 * key_wait);
}

// Interrupt 21h and getch() share one stream of keys: two interrupt calls take the halves of F3,
// and getch() then gets the n.
TEST_F(Console, Int21Function08ReadsTheSameKeys) {
    dos().set_keyboard(std::make_shared<ScriptKeyboard>(parse_key_script("F3 n").keys));
    pc::REGS regs{};
    regs.h.ah = 0x08;
    pc::int86x(0x21, &regs, &regs, nullptr);
    EXPECT_EQ(regs.h.al, 0);
    // The call writes its results into the same REGS, so AH is loaded again before the second one.
    regs.h.ah = 0x08;
    pc::int86x(0x21, &regs, &regs, nullptr);
    EXPECT_EQ(regs.h.al, 0x3D);
    EXPECT_EQ(getch(), 'n');
}

TEST_F(Console, GettimeFollowsTheBiosTick) {
    // The 0xCC fill shows up a checked field that gettime() leaves unwritten; zeros would pass the
    // first checks by chance.
    struct time t {
        0xCC, 0xCC, 0xCC, 0xCC
    };
    gettime(&t);
    EXPECT_EQ(t.ti_hour, 0);
    EXPECT_EQ(t.ti_min, 0);
    EXPECT_EQ(t.ti_sec, 0);
    machine_.spend(pc::timing::milliseconds(3'723'450)); // 1 h 2 min 3.45 s
    gettime(&t);
    EXPECT_EQ(t.ti_hour, 1);
    EXPECT_EQ(t.ti_min, 2);
    EXPECT_EQ(t.ti_sec, 3);
    // Hundredths move in BIOS ticks of about 55 ms: tick 67791 began at 3.4493 s.
    EXPECT_EQ(t.ti_hund, 44);
    struct time again {};
    // 10 ms later the time is 3.46 s, and the next tick is due near 3.504 s, so the hundredths
    // must not move.
    machine_.spend(pc::timing::milliseconds(10));
    gettime(&again);
    EXPECT_EQ(again.ti_hund, t.ti_hund);
}

TEST_F(Console, StandardOutputIsKeptAndHandedToTheSink) {
    std::string sunk;
    dos().set_console_sink([&](std::string_view text) { sunk += text; });
    // The result is the number of characters: Setup, a blank, 1 and the newline make 8.
    EXPECT_EQ(dos::printf("%s %d\n", "Setup", 1), 8);
    puts_stdout("tail");
    EXPECT_EQ(dos().console(), "Setup 1\ntail");
    EXPECT_EQ(sunk, "Setup 1\ntail");
}

} // namespace
} // namespace dos
