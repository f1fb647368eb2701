/*
 * Exercises setup from its start values and command line up to whole runs, by feeding scripted
 * keys to a simulated PC and reading back what it shows and stores. The keyboard keeps a snapshot
 * of the screen at each wait for a key, so a test sees what was displayed before that key was
 * acted on. An end of the program arrives as a dos::ProgramExit exception, which exit_status turns
 * into a number to compare. Setup keeps its state in static variables, so the tests put known
 * values there before the call and examine them after it.
 */
#include "platform/conio/screen_dump.h"
#include "platform/dos/process.h"
#include "platform/dos/stub.h"
#include "setup/control/board_set_prompt.h"
#include "setup/control/exits.h"
#include "setup/control/main.h"
#include "setup/control/options.h"
#include "setup/screen/screen.h"
#include "setup/screen/screen_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Cell = pc::Vga::Cell;
using setup_test::SetupFixture;

// Written out separately from the aide table in options.cpp and compared with the console
// character by character, so a change of wording, spacing or line breaks has to be made in both
// places.
const std::string help_text =
    "\n\nVendax KINETA Homespun composer Installation.\n"
    "\n/debug        : The installation program will display information about"
    "\n                detected KINETA cards.\n"
    "\n/donotdetect  : To skip the detection of KINETA boardset type."
    "\n                The user will be asked to select the boardset type."
    "\n                note: the configuration of KN-TONALITY is always detected.\n"
    "\n/knrsexcludeX : X is the list of addresses the installation program should not"
    "\n                test for the presence of any KN-RS-422/232 ports"
    "\n                ex: /knrsexclude2D to disable tests of 0x02D0 and 0x02D8"
    "\n                    /knrsexclude2B2C2D to disable tests of 0x02B0 to 0x02D8"
    "\n                Order of tests: 2A? 2B? 1A? 1B? 28? 29? 2C? 2D? 34? 35?."
    "\n                Detected ports will be assigned to COM3, COM4, COM5..."
    "\n\n\n";

// argv as DOS hands it: the program's path first.
struct Args {
    // The object owns the strings and pointers refers into them, so it must outlive the call that
    // receives argv(). An implicit copy would still point into the strings of the original.
    explicit Args(std::vector<std::string> a) : strings(std::move(a)) {
        // The path goes in before any pointer is taken: inserting at the front moves the other
        // strings, and a short string may hold its characters inside the object itself, so earlier
        // pointers would dangle.
        strings.insert(strings.begin(), "A:\\SETUP.EXE");
        for (auto& s : strings)
            pointers.push_back(s.data());
        // argv ends with a null pointer, as C requires. argc() counts strings and not pointers, so
        // the terminator is left out of the count.
        pointers.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(strings.size()); }
    char** argv() { return pointers.data(); }
    std::vector<std::string> strings;
    std::vector<char*> pointers;
};

// Runs f and gives the status it ended the program with, or -1 when it returned.
template <class F> int exit_status(F&& f) {
    // The simulated exit unwinds the stack instead of ending the test process, which lets a test
    // go on to look at the screen and the variables as they stood at the exit.
    try {
        f();
    } catch (const dos::ProgramExit& e) {
        return e.status;
    }
    return -1;
}

// Collects the indexes of the nonzero entries, which are port addresses. Any nonzero filler counts
// as excluded, so the array has to be cleared before the options are read.
std::set<int> excluded() {
    std::set<int> found;
    for (int a = 0; a < 1024; ++a)
        if (SerialExclude[a]) found.insert(a);
    return found;
}

class StartUpTest : public SetupFixture {};

// Fills the variables with values that SetStartValues would not produce, so that both what it
// writes and what it leaves alone become visible.
TEST_F(StartUpTest, StartValuesTouchOnlyWhatMainSets) {
    BoardSetType = 0x1234;
    AUTODETECT = 7;
    DEBUGMODE = 7;
    debug_switcher = debug_tablo32 = debug_tonality = 0x55;
    for (auto& entry : ComList)
        entry = 0xCCCCCCCC;
    for (auto& entry : SerialExclude)
        entry = 0xCCCC;
    SetStartValues();
    EXPECT_EQ(BoardSetType, 0x1234) << "main leaves the load value";
    EXPECT_EQ(AUTODETECT, 1);
    EXPECT_EQ(DEBUGMODE, 0);
    EXPECT_EQ(debug_switcher, -1);
    EXPECT_EQ(debug_tablo32, -1);
    EXPECT_EQ(debug_tonality, -1);
    // The clearing loop starts at index 1, so entry 0 keeps the filler.
    EXPECT_EQ(ComList[0], 0xCCCCCCCCu);
    for (int n = 1; n <= 13; ++n)
        EXPECT_EQ(ComList[n], 0u) << n;
    for (int a = 0; a < 1024; ++a) {
        // Entries are cleared in steps of 8 from 0x100 to 0x3F8. For example 0x2D0 and 0x2D8
        // become 0, while 0x2D1 and 0x0F8 keep 0xCCCC.
        const bool cleared = a >= 0x100 && a <= 0x3F8 && a % 8 == 0;
        ASSERT_EQ(SerialExclude[a], cleared ? 0 : 0xCCCC) << std::hex << a;
    }
}

TEST_F(StartUpTest, OptionWordsAnywhereInAnArgumentInAnyCase) {
    struct Case {
        std::vector<std::string> args;
        int debug, autodetect;
        std::set<int> excluded;
    };
    // Option words and address codes are found as substrings, so "nodebug" turns debugging on and
    // one argument can carry several options. The codes count only in an argument that also holds
    // knrsexclude: "2A" alone, or as the next argument, excludes nothing. Each code gives two
    // addresses, so 28293435 yields eight.
    const Case cases[] = {
        {{}, 0, 1, {}},                                                             // 0
        {{"/DEBUG"}, 1, 1, {}},                                                     // 1
        {{"-Debug"}, 1, 1, {}},                                                     // 2
        {{"nodebug"}, 1, 1, {}},                                                    // 3
        {{"/debug/donotdetect"}, 1, 0, {}},                                         // 4
        {{"/DoNotDetect"}, 0, 0, {}},                                               // 5
        {{"/knrsexclude2D"}, 0, 1, {0x2D0, 0x2D8}},                                 // 6
        {{"/knrsexclude2b2c2d"}, 0, 1, {0x2B0, 0x2B8, 0x2C0, 0x2C8, 0x2D0, 0x2D8}}, // 7
        {{"/KNRSEXCLUDE2d"}, 0, 1, {0x2D0, 0x2D8}},                                 // 8
        {{"2A"}, 0, 1, {}},                                                         // 9
        {{"/knrsexclude", "2A"}, 0, 1, {}},                                         // 10
        {{"/knrsexclude"}, 0, 1, {}},                                               // 11
        {{"/knrsexclude28293435"}, 0, 1, {0x280, 0x288, 0x290, 0x298, 0x340, 0x348, 0x350, 0x358}},
        {{"/knrsexclude1a1B"}, 0, 1, {0x1A0, 0x1A8, 0x1B0, 0x1B8}},       // 13
        {{"/knrsexclude2A9"}, 0, 1, {0x2A0, 0x2A8}},                      // 14 "A9" no code
        {{"/knrsexclude2E3F"}, 0, 1, {}},                                 // 15 other codes
        {{"/debug", "/knrsexclude2A/donotdetect"}, 1, 0, {0x2A0, 0x2A8}}, // 16
        {{"unrelated", "/x"}, 0, 1, {}},                                  // 17
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // Zeroing all the static data first keeps the exclusions and flags of one case out of the
        // next. SetStartValues has to follow, because AUTODETECT starts at 1 and not at 0.
        setup_load_statics();
        SetStartValues();
        Args args(cases[i].args);
        // -1 here means that ReadOptions returned normally, since none of these arguments contains
        // a question mark.
        EXPECT_EQ(exit_status([&] { ReadOptions(args.argc(), args.argv()); }), -1);
        EXPECT_EQ(DEBUGMODE, cases[i].debug);
        EXPECT_EQ(AUTODETECT, cases[i].autodetect);
        EXPECT_EQ(excluded(), cases[i].excluded);
        EXPECT_EQ(system.console(), "") << "nothing is said about the options taken";
    }
}

TEST_F(StartUpTest, QuestionMarkPrintsTheHelpTextAndEndsWithStatus0) {
    const std::vector<std::vector<std::string>> cases = {
        {"/?"}, {"/debug/?"}, {"x?y"}, {"/debug", "?"}, {"?", "/debug"}};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        // The console text accumulates over the cases, so the length before the run marks where
        // this run's output begins.
        const std::size_t before = system.console().size();
        Args args(cases[i]);
        // Goes through setup_main and not ReadOptions alone, which shows that the exit happens
        // before the detection phase draws anything.
        EXPECT_EQ(exit_status([&] { setup_main(args.argc(), args.argv()); }), 0);
        EXPECT_EQ(system.console().substr(before), help_text);
        EXPECT_EQ(at(1, 1), (Cell{' ', 0x07})) << "the screen is not drawn";
        // In case 4 the question mark is the first argument, so the program ends before "/debug"
        // is reached and DEBUGMODE keeps its start value of 0.
        if (i == 4) {
            EXPECT_EQ(DEBUGMODE, 0) << "arguments after the question mark are not looked at";
        }
    }
}

// ---- The board-set prompt ------------------------------------------------------------------

constexpr std::uint8_t WHITE_ON_GREY = 0x7F;
// In a text attribute the high digit is the background and the low digit the foreground, so 0x74
// is colour 4 on colour 7.
constexpr std::uint8_t RED_ON_GREY = 0x74;

// The marker takes the place of three leading spaces, so both forms of a line are 36 characters
// wide and line up in the same columns. highlighted_choice relies on that width.
const char* const highlighted[3] = {">> NTSC Square Pixels  ( 640 x 480 )",
                                    ">> NTSC CCIR           ( 720 x 480 )",
                                    ">> PAL CCIR            ( 720 x 576 )"};
const char* const plain[3] = {"   NTSC Square Pixels  ( 640 x 480 )",
                              "   NTSC CCIR           ( 720 x 480 )",
                              "   PAL CCIR            ( 720 x 576 )"};

// Puts the screen in the state the prompt expects: cleared, with a message on the status line. The
// layout test needs that message, because it checks that the prompt blanks it.
class PromptTest : public SetupFixture {
  protected:
    PromptTest() {
        SetStartValues();
        EffaceEcran();
        UpdateStatus("Searching for your Vendax KINETA cards...", 1);
    }
    // The choice highlighted on a snapshot, checking the three lines' texts and colours.
    int highlighted_choice(const setup_test::RecordingKeyboard::Snapshot& shot) {
        // Stays 0 when no line is highlighted, which matches none of the expected choices 1 to 3.
        int found = 0;
        for (int c = 1; c <= 3; ++c) {
            // Choices 1, 2 and 3 stand on rows 10, 11 and 12, in columns 21 to 56.
            const std::string line = shot.text(9 + c, 21, 36);
            if (line == highlighted[c - 1]) {
                EXPECT_EQ(found, 0) << "two lines highlighted";
                found = c;
                for (int i = 0; i < 36; ++i)
                    EXPECT_EQ(shot.at(9 + c, 21 + i).attribute, WHITE_ON_GREY);
            } else {
                // A line that is not highlighted must be exactly the plain text, so a damaged line
                // fails here instead of passing as unselected.
                EXPECT_EQ(line, plain[c - 1]);
                for (int i = 0; i < 36; ++i)
                    EXPECT_EQ(shot.at(9 + c, 21 + i).attribute, RED_ON_GREY);
            }
        }
        return found;
    }
};

// The table pins down the starting highlight: NTSC with CCIR gives choice 2, even with PAL set as
// well; PAL without NTSC gives choice 3; the other values listed give choice 1. Enter then stores
// 0x09, 0x05 or 0x06 for choices 1, 2 and 3, with the audio bits 0x30 carried over. So 0x3F
// selects choice 2 and becomes 0x30 | 0x05 = 0x35, while 0xFF0A loses its high bits and becomes
// 0x06.
TEST_F(PromptTest, PreselectionFromTheBoardSetType) {
    struct Case {
        std::uint16_t type;
        int choice;
        std::uint16_t after_enter;
    };
    const Case cases[] = {
        {0x00, 1, 0x09},   // 0
        {0x02, 3, 0x06},   // 1
        {0x0A, 3, 0x06},   // 2
        {0x05, 2, 0x05},   // 3
        {0x09, 1, 0x09},   // 4
        {0x07, 2, 0x05},   // 5 NTSC, PAL and CCIR
        {0x01, 1, 0x09},   // 6 NTSC alone
        {0x04, 1, 0x09},   // 7 CCIR alone
        {0x3F, 2, 0x35},   // 8 audio bits kept
        {0xFF0A, 3, 0x06}, // 9 unknown bits cleared
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        BoardSetType = cases[i].type;
        auto& k = keys("Enter");
        AskBoardSetType();
        // A single wait proves that Enter was taken at once. Its snapshot predates the key, so it
        // shows the preselection itself.
        ASSERT_EQ(k.waits.size(), 1u);
        EXPECT_EQ(highlighted_choice(k.waits[0]), cases[i].choice);
        EXPECT_EQ(BoardSetType, cases[i].after_enter);
    }
}

// The highlights list has one entry per key, each being the choice shown before that key acts. In
// case 1 the four Downs give 1, 2, 3, 3, 3: the last two stop at the bottom. Case 3 shows that
// keys without a meaning here leave the highlight alone and do not end the prompt.
TEST_F(PromptTest, ArrowsMoveWithoutWrappingAround) {
    struct Case {
        const char* keys;
        std::vector<int> highlights; // at each wait
        std::uint16_t result;
    };
    const Case cases[] = {
        {"Up Enter", {1, 1}, 0x09},                                                 // 0
        {"Down Down Down Down Enter", {1, 2, 3, 3, 3}, 0x06},                       // 1
        {"Down Up Enter", {1, 2, 1}, 0x09},                                         // 2
        {"Esc y n P Tab Left Right Down Enter", {1, 1, 1, 1, 1, 1, 1, 1, 2}, 0x05}, // 3
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        BoardSetType = 0;
        auto& k = keys(cases[i].keys);
        AskBoardSetType();
        // The sizes must agree before the loop uses the wait number as an index into highlights.
        ASSERT_EQ(k.waits.size(), cases[i].highlights.size());
        for (std::size_t w = 0; w < k.waits.size(); ++w) {
            SCOPED_TRACE(w);
            EXPECT_EQ(highlighted_choice(k.waits[w]), cases[i].highlights[w]);
        }
        EXPECT_EQ(BoardSetType, cases[i].result);
    }
}

// 0x2A is PAL with square pixels and the 0x20 audio bit: it starts on choice 3, Up moves to 2, and
// 0x20 | 0x05 gives 0x25. 0x12 is PAL with the 0x10 audio bit: two Ups reach choice 1, and 0x10 |
// 0x09 gives 0x19.
TEST_F(PromptTest, AudioBitsStayAndTheRestIsReplaced) {
    BoardSetType = 0x2A;
    keys("Up Enter");
    AskBoardSetType();
    EXPECT_EQ(BoardSetType, 0x25);
    BoardSetType = 0x12;
    keys("Up Up Enter");
    AskBoardSetType();
    EXPECT_EQ(BoardSetType, 0x19);
}

TEST_F(PromptTest, PromptLayoutWhileWaiting) {
    auto& k = keys("Enter");
    AskBoardSetType();
    // The layout has to be read from the snapshot, because the prompt has already been wiped from
    // the live screen when AskBoardSetType returns.
    const auto& shot = k.waits[0];
    EXPECT_EQ(shot.text(23, 3, 75), std::string(75, ' ')) << "the status line is blanked";
    // The frame's corners are on rows 6 and 16 and columns 14 and 65, which leaves 50 columns
    // inside, 15 to 64. That is why the text checks below read 50 characters from column 15.
    EXPECT_EQ(shot.at(6, 14), (Cell{0xDA, RED_ON_GREY}));
    EXPECT_EQ(shot.at(6, 65), (Cell{0xBF, RED_ON_GREY}));
    EXPECT_EQ(shot.at(16, 14), (Cell{0xC0, RED_ON_GREY}));
    EXPECT_EQ(shot.at(16, 65), (Cell{0xD9, RED_ON_GREY}));
    EXPECT_EQ(shot.at(11, 14), (Cell{0xB3, RED_ON_GREY}));
    EXPECT_EQ(shot.at(6, 40), (Cell{0xC4, RED_ON_GREY}));
    EXPECT_EQ(shot.text(7, 15, 50), " What type of Vendax KINETA cards are installed   ");
    EXPECT_EQ(shot.text(8, 15, 50), " in your system?                                  ");
    EXPECT_EQ(shot.text(9, 15, 50), std::string(50, ' '));
    EXPECT_EQ(shot.text(13, 15, 50), std::string(50, ' '));
    EXPECT_EQ(shot.text(14, 15, 50), std::string(50, '-'));
    EXPECT_EQ(shot.text(15, 15, 50), "F3=Exit    Enter=Continue    arrows=select        ");
    EXPECT_EQ(shot.at(10, 20), (Cell{' ', RED_ON_GREY}));
    EXPECT_EQ(shot.at(5, 14).character, ' ') << "outside the frame the screen stays";
    EXPECT_EQ(shot.at(5, 14).attribute, 0x17);
}

TEST_F(PromptTest, ScreenIsRedrawnAfterTheChoice) {
    keys("Enter");
    AskBoardSetType();
    // Checks the characters in the area where the prompt stood, without its colours.
    for (int r = 4; r <= 21; ++r)
        for (int c = 2; c <= 79; ++c)
            ASSERT_EQ(at(r, c).character, ' ') << r << "," << c;
    EXPECT_EQ(text(23, 3, 75), std::string(75, ' '));
}

// Of the six waits, the first and the last belong to the prompt and the four between them to the
// cancel question, where Enter, Esc and x are ignored and n answers. The last Enter is then taken
// by the prompt again.
TEST_F(PromptTest, F3ThenNKeepsTheHighlightAndRemovesTheQuestion) {
    BoardSetType = 0x05;
    auto& k = keys("F3 Enter Esc x n Enter");
    AskBoardSetType();
    ASSERT_EQ(k.waits.size(), 6u);
    const auto& asking = k.waits[1];
    EXPECT_EQ(asking.text(20, 18, 45), "Are you sure you want to CANCEL installation?");
    EXPECT_EQ(asking.text(21, 38, 5), "(Y/N)");
    EXPECT_EQ(asking.at(19, 17), (Cell{0xC9, RED_ON_GREY}));
    EXPECT_EQ(asking.at(22, 63), (Cell{0xBC, RED_ON_GREY}));
    const auto& after = k.waits[5];
    // Type 0x05 preselects choice 2, and the trip through the question must not reset it.
    EXPECT_EQ(highlighted_choice(after), 2);
    // The question box covers rows 19 to 22, but the redraw that removes it blanks only up to row
    // 21.
    for (int r = 19; r <= 21; ++r)
        for (int c = 2; c <= 79; ++c)
            EXPECT_EQ(after.at(r, c).character, ' ') << r << "," << c;
    EXPECT_EQ(after.at(22, 17), (Cell{0xC8, RED_ON_GREY})) << "the box's bottom edge stays";
    EXPECT_EQ(after.text(7, 15, 16), " What type of Ve") << "the prompt box is still there";
    EXPECT_EQ(BoardSetType, 0x05);
}

// 0x2A already starts on choice 3, so Down changes nothing. Had the choice been stored, the type
// would have become 0x26. The question is still readable afterwards because the exit comes before
// any redraw.
TEST_F(PromptTest, F3ThenYEndsWithStatus0AndLeavesTheScreen) {
    BoardSetType = 0x2A;
    keys("Down F3 Y");
    EXPECT_EQ(exit_status([] { AskBoardSetType(); }), 0);
    EXPECT_EQ(BoardSetType, 0x2A) << "the choice is not stored";
    EXPECT_EQ(text(20, 18, 45), "Are you sure you want to CANCEL installation?");
    EXPECT_EQ(keyboard->remaining(), 0u);
}

TEST_F(PromptTest, CancelQuestionIgnoresOtherKeysAndLowerCaseYExits) {
    // The first five keys are no answer, so the question keeps waiting until y. The upper-case Y
    // is covered by the test above.
    keys("Enter Esc F1 Down a y");
    EXPECT_EQ(exit_status([] { termine(); }), 0);
}

TEST_F(PromptTest, FinbrutaleEndsAtOnce) {
    keys("Enter");
    EXPECT_EQ(exit_status([] { finbrutale(); }), 0);
    // The scripted Enter is still unread, which proves that no question was asked.
    EXPECT_EQ(keyboard->remaining(), 1u);
}

// ---- The whole program -------------------------------------------------------------------

class ProgramTest : public SetupFixture {};

// Whatever the first question is (a notice or the board-set prompt), F3 then Y ends the run.
TEST_F(ProgramTest, StartUpDrawsTheScreenThenTheFirstF3EndsWithStatus0) {
    auto& k = keys("F3 y");
    Args args({"/debug"});
    EXPECT_EQ(exit_status([&] { setup_main(args.argc(), args.argv()); }), 0);
    // At least one wait must exist before the first snapshot is read; the exact number depends on
    // which question comes first.
    ASSERT_GE(k.waits.size(), 1u);
    EXPECT_EQ(k.waits[0].text(2, 22, 37), "KINETA Homespun Composer installation");
    EXPECT_EQ(k.waits[0].at(18, 1).character, 0xCC) << "the debug panel's separator";
    EXPECT_EQ(system.console(), "") << "nothing on standard output";
}

// Goes the way a user would, starting the file on the disk by its path. The stub written to
// SETUP.EXE carries the name "setup", under which setup_main was registered just before.
TEST_F(ProgramTest, RunAsADosProgramFromTheInstallationDisk) {
    dos::register_program("setup", setup_main);
    {
        // The inner block closes the stream, so the stub is completely on disk before the program
        // is run.
        std::ofstream stub(folder / "A" / "SETUP.EXE", std::ios::binary);
        stub << dos::program_stub("setup");
    }
    system.boot();
    const dos::RunOutcome help = system.run("A:\\SETUP.EXE", {"/debug/?"});
    EXPECT_EQ(help.end, dos::RunOutcome::End::Exit) << help.error;
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.console, help_text);
    keys("F3 y");
    const dos::RunOutcome cancelled = system.run("A:\\SETUP.EXE", {"/donotdetect"});
    EXPECT_EQ(cancelled.end, dos::RunOutcome::End::Exit) << cancelled.error;
    EXPECT_EQ(cancelled.status, 0);
    // With no keys scripted, the run stops at its first wait and reports NoKeys, leaving the
    // screen as it was drawn at that moment.
    keys("");
    const dos::RunOutcome starved = system.run("A:\\SETUP.EXE", {});
    EXPECT_EQ(starved.end, dos::RunOutcome::End::NoKeys);
    // The vertical double line takes three bytes in UTF-8, hence a substring of length 3 for one
    // character.
    EXPECT_EQ(conio::screen_text(vga)[10].substr(0, 3), "\u2551") << "the screen stays drawn";
}

// What a run of setup shows and leaves: how it ended, the screen at each key it waited for,
// and the files of C:.
struct Observed {
    // The name of the ending, a space, then the error text. A clean restart therefore reads
    // "restart " with the trailing space.
    std::string end;
    std::vector<std::string> screens;
    std::map<std::string, std::string> files;
};

// setup started several times in the same process, as the launcher starts it at each boot,
// each time on the PC as it was before the first: a start finds the program's data as the
// first start did, whatever an earlier start with other answers left in it.
TEST_F(ProgramTest, EachStartInTheSameProcessStartsFromTheSameState) {
    dos::register_program("setup", setup_main);
    {
        std::ofstream stub(folder / "A" / "SETUP.EXE", std::ios::binary);
        stub << dos::program_stub("setup");
    }
    std::ofstream(folder / "A" / "KINDRV.SYS", std::ios::binary) << "the board set's driver";
    auto start = [&](const char* answers) {
        // The C: drive is rebuilt with the same CONFIG.SYS each time, so a difference between runs
        // can come only from the answers or from data left in the process.
        std::filesystem::remove_all(folder / "C");
        std::filesystem::create_directory(folder / "C");
        std::ofstream(folder / "C" / "CONFIG.SYS", std::ios::binary)
            << "FILES=30\r\nDEVICE=C:\\JEXDRV.SYS\r\n";
        machine.reset();
        system.boot();
        system.setenv("PATH", "C:\\DOS;C:\\");
        // Three notices of cards not found and the frame-buffer warning, then the answers
        // to the board-set prompt, then the key that restarts the PC.
        auto& k = keys(std::string("Enter Enter Enter Enter ") + answers + " Enter");
        const dos::RunOutcome outcome = system.run("A:\\SETUP.EXE", {"/debug"});
        Observed seen;
        seen.end = std::string(dos::end_name(outcome.end)) + " " + outcome.error;
        for (const auto& wait : k.waits) {
            std::string screen;
            for (const auto& row : wait.cells)
                for (const Cell& cell : row) {
                    // Every cell adds two bytes, its character and its attribute, so comparing two
                    // screens also compares their colours.
                    screen += static_cast<char>(cell.character);
                    screen += static_cast<char>(cell.attribute);
                }
            seen.screens.push_back(screen);
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder / "C"))
            if (entry.is_regular_file()) {
                std::ifstream in(entry.path(), std::ios::binary);
                // Files are keyed by their path below the fixture's folder, and the contents are
                // read in binary so that line endings count in the comparison.
                seen.files[entry.path().lexically_relative(folder).string()] =
                    std::string(std::istreambuf_iterator<char>(in), {});
            }
        return seen;
    };
    // The middle run answers differently on purpose: anything it left in the static data would
    // show up as a difference between the first and the third run.
    const Observed first = start("Enter");           // NTSC with square pixels, as offered
    const Observed other = start("Down Down Enter"); // PAL CCIR
    const Observed again = start("Enter");
    EXPECT_EQ(first.end, "restart ");
    // Six waits: four notices, one Enter at the prompt and the key that restarts the PC.
    ASSERT_EQ(first.screens.size(), 6u);
    // Without a visible effect of the other answers, the equality checks below would prove little.
    EXPECT_NE(other.files, first.files) << "the other answers changed CONFIG.SYS otherwise";
    EXPECT_EQ(again.end, first.end);
    // Equal counts are required first, because the loop indexes both lists with the same number.
    ASSERT_EQ(again.screens.size(), first.screens.size());
    for (std::size_t i = 0; i < first.screens.size(); ++i)
        EXPECT_TRUE(again.screens[i] == first.screens[i]) << "the screen at wait " << i;
    EXPECT_EQ(again.files, first.files);
}

} // namespace
