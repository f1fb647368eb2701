/*
 * Checks the installation screen, the message boxes and the keyboard input by reading the cells of
 * a virtual VGA after each call. The fixture feeds keys from a script and keeps a copy of the
 * screen at every wait, so a test can also look at a box that is gone by the time the call
 * returns. Expected screens are built cell by cell in a Layout, without the drawing code under
 * test. Many tests first fill the screen with a red and yellow '#', so that a cell written by
 * mistake, or left alone on purpose, can be told apart. Rows and columns are 1-based, as in the
 * program.
 */
#include "setup/screen/screen.h"

#include "platform/bus/pc.h"
#include "platform/conio/conio.h"
#include "platform/dos/process.h"
#include "setup/control/options.h"
#include "setup/screen/screen_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using Cell = pc::Vga::Cell;
using setup_test::SetupFixture;

// An attribute byte has the background in its high four bits and the text colour in its low four:
// 0x1E is blue (1) under yellow (14).
constexpr std::uint8_t YELLOW_ON_BLUE = 0x1E;
constexpr std::uint8_t LIGHT_RED_ON_BLUE = 0x1C;
constexpr std::uint8_t WHITE_ON_BLUE = 0x1F;
constexpr std::uint8_t RED_ON_GREY = 0x74;
// Blank cells keep the text colour in force when they were blanked: light grey after a boot.
constexpr std::uint8_t BLANK_BLUE = 0x17;
// Row 25, which EffaceEcran scrolls in with a black background.
constexpr std::uint8_t BLANK_BLACK = 0x07;

// An expected screen. The cells have no initial value, so whoever builds one must fill all 25 rows
// before comparing.
struct Layout {
    Cell cells[25][80];
    void put(int row, int column, std::uint8_t c, std::uint8_t a) {
        cells[row - 1][column - 1] = {c, a};
    }
    void text(int row, int column, const char* s, std::uint8_t a) {
        for (int i = 0; s[i]; ++i)
            put(row, column + i, static_cast<std::uint8_t>(s[i]), a);
    }
    // The ends are the pieces that join the line to the side frame, not the plain verticals of the
    // other rows.
    void separator(int row) {
        put(row, 1, 0xCC, YELLOW_ON_BLUE);
        for (int c = 2; c <= 79; ++c)
            put(row, c, 0xCD, YELLOW_ON_BLUE);
        put(row, 80, 0xB9, YELLOW_ON_BLUE);
    }
};

// The installation screen as it must stand right after EffaceEcran on a freshly booted PC.
Layout installation_screen(bool debug) {
    // Later puts replace earlier ones, so the blanks go in first, then the outer frame, then the
    // separators that cut into its sides.
    Layout l;
    for (int r = 1; r <= 24; ++r)
        for (int c = 1; c <= 80; ++c)
            l.put(r, c, ' ', BLANK_BLUE);
    for (int c = 1; c <= 80; ++c)
        l.put(25, c, ' ', BLANK_BLACK);
    l.put(1, 1, 0xC9, YELLOW_ON_BLUE);
    l.put(1, 80, 0xBB, YELLOW_ON_BLUE);
    l.put(24, 1, 0xC8, YELLOW_ON_BLUE);
    l.put(24, 80, 0xBC, YELLOW_ON_BLUE);
    for (int c = 2; c <= 79; ++c) {
        l.put(1, c, 0xCD, YELLOW_ON_BLUE);
        l.put(24, c, 0xCD, YELLOW_ON_BLUE);
    }
    for (int r = 2; r <= 23; ++r) {
        l.put(r, 1, 0xBA, YELLOW_ON_BLUE);
        l.put(r, 80, 0xBA, YELLOW_ON_BLUE);
    }
    l.separator(3);
    l.separator(22);
    if (debug) {
        // The panel's blanks are yellow on blue, unlike the others, because RedrawEcran sets
        // yellow before it scrolls. With nothing detected, the card set heading is the panel's
        // only text.
        l.separator(18);
        for (int r = 19; r <= 21; ++r)
            for (int c = 2; c <= 79; ++c)
                l.put(r, c, ' ', YELLOW_ON_BLUE);
        l.text(19, 4, "Vendax KINETA card set = ", WHITE_ON_BLUE);
    }
    // 37 characters centred on column 40: 40 - 18 = 22.
    l.text(2, 22, "KINETA Homespun Composer installation", LIGHT_RED_ON_BLUE);
    return l;
}

class ScreenTest : public SetupFixture {
  protected:
    // Runs after the base fixture has loaded the statics, so each test starts from the start
    // values. A test that wants debug mode or detection results sets them itself before it draws.
    ScreenTest() { SetStartValues(); }

    // Goes on after a mismatch, so a failure lists every differing cell, with character and
    // attribute apart.
    void expect_screen(const Layout& expected) {
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                const Cell got = at(r, c), want = expected.cells[r - 1][c - 1];
                EXPECT_EQ(got.character, want.character) << "row " << r << " column " << c;
                EXPECT_EQ(got.attribute, want.attribute) << "row " << r << " column " << c;
            }
    }
};

TEST_F(ScreenTest, InstallationScreenCellByCell) {
    EffaceEcran();
    expect_screen(installation_screen(false));
}

TEST_F(ScreenTest, InstallationScreenInDebugModeCellByCell) {
    // Must be set before the call, since EffaceEcran reads it to decide on the separator in row 18
    // and the panel.
    DEBUGMODE = 1;
    EffaceEcran();
    expect_screen(installation_screen(true));
}

TEST_F(ScreenTest, DumpsShowTheFrameAsUnicodeAndTheColoursAsHex) {
    EffaceEcran();
    const auto lines = conio::screen_text(vga);
    ASSERT_EQ(lines.size(), 25u);
    std::string top = "╔";
    for (int i = 0; i < 78; ++i)
        top += "═";
    EXPECT_EQ(lines[0], top + "╗");
    // The row adds up to 80: frame, 20 blanks in columns 2 to 21, the 37 characters of the title,
    // 21 blanks and frame.
    EXPECT_EQ(lines[1], "║" + std::string(20, ' ') + "KINETA Homespun Composer installation" +
                            std::string(21, ' ') + "║");
    EXPECT_EQ(lines[24], std::string(80, ' '));
    const auto attrs = conio::screen_attrs(vga);
    EXPECT_EQ(attrs[1].substr(0, 6), "1E1717");
    // Each cell takes two hex digits, so offset 42 is column 22, where the title starts.
    EXPECT_EQ(attrs[1].substr(42, 4), "1C1C");
    std::string black_row;
    for (int i = 0; i < 80; ++i)
        black_row += "07";
    EXPECT_EQ(attrs[24], black_row);
}

TEST_F(ScreenTest, ScreenDrawnWhileVideoMemoryIsOffIsLost) {
    fill_screen({'#', 0x4E});
    // Bit 1 of the VGA's miscellaneous output register lets the processor reach video memory. 0x65
    // has it clear and 0x67 set, the other bits being equal. What is drawn in between must be
    // lost, not shown later.
    pc::outportb(0x3C2, 0x65);
    EffaceEcran();
    UpdateStatus("gone", 1);
    pc::outportb(0x3C2, 0x67);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(at(r, c), (Cell{'#', 0x4E})) << r << "," << c;
}

TEST_F(ScreenTest, StatusLineIsCutOrPaddedToColumns3To77) {
    EffaceEcran();
    struct Case {
        std::string given;
        std::string shown;
    };
    // 75 characters fit, so the last four of the 79, ghij, must go.
    const std::string long_text = std::string(70, 'a') + "bcdefghij"; // 79 characters
    const Case cases[] = {
        {"Searching for your Vendax KINETA cards...",
         "Searching for your Vendax KINETA cards..." + std::string(75 - 41, ' ')}, // 0
        {"Please wait...", "Please wait..." + std::string(61, ' ')},               // 1
        {long_text, long_text.substr(0, 75)},                                      // 2
        {"", std::string(75, ' ')},                                                // 3
        {std::string(175, 'z'), std::string(75, 'z')},                             // 4
        {std::string(300, 'q'), std::string(75, 'q')}, // 5 too long: cut
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        UpdateStatus(cases[i].given.c_str(), 1);
        EXPECT_EQ(text(23, 3, 75), cases[i].shown);
        for (int c = 3; c <= 77; ++c)
            EXPECT_EQ(at(23, c).attribute, LIGHT_RED_ON_BLUE) << c;
        // The cells on both sides still have the attribute left by EffaceEcran, which shows that
        // the padding stops exactly at columns 3 and 77.
        EXPECT_EQ(at(23, 2), (Cell{' ', BLANK_BLUE})) << "column 2 is not the status line's";
        EXPECT_EQ(at(23, 78), (Cell{' ', BLANK_BLUE}));
        EXPECT_EQ(at(23, 80).character, 0xBA);
    }
}

TEST_F(ScreenTest, StatusTextSurvivesARedrawButIsNotShownUntilAskedFor) {
    EffaceEcran();
    UpdateStatus("first", 1);
    // The redraw blanks row 23 but leaves the stored text alone, so the call with option 0 below
    // can bring back "first" and must not store "ignored".
    EffaceEcran();
    EXPECT_EQ(text(23, 3, 75), std::string(75, ' ')) << "EffaceEcran blanks the status line";
    UpdateStatus("ignored", 0);
    EXPECT_EQ(text(23, 3, 10), "first     ") << "option other than 1 shows the kept text";
}

TEST_F(ScreenTest, ActivityIndicatorTurnsInColumn75) {
    EffaceEcran();
    UpdateStatus("Please wait...", 1);
    // Six turns over four phases, so that the wrap from the backslash to the bar is seen.
    const char expected[] = {'|', '/', '-', '\\', '|', '/'};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        RotateCursor(1);
        EXPECT_EQ(at(23, 75), (Cell{static_cast<std::uint8_t>(expected[i]), LIGHT_RED_ON_BLUE}));
        EXPECT_EQ(at(23, 74).character, ' ');
        EXPECT_EQ(at(23, 76).character, ' ');
    }
    // After six turns the next phase is the third, '-'. Had the blank counted as a turn, the
    // backslash would follow instead.
    RotateCursor(0);
    EXPECT_EQ(at(23, 75).character, ' ');
    RotateCursor(1);
    EXPECT_EQ(at(23, 75).character, '-') << "a blank does not advance the phase";
    UpdateStatus("Please wait...", 1);
    EXPECT_EQ(at(23, 75).character, ' ') << "a new status erases the indicator";
}

TEST_F(ScreenTest, AFreshLoadRestartsTheIndicatorAndForgetsTheStatus) {
    EffaceEcran();
    UpdateStatus("old status", 1);
    RotateCursor(1);
    RotateCursor(1);
    // Stands for a new start of the program. Without it the third turn would show '-' and the
    // later call with option 0 would bring back "old status".
    setup_load_statics();
    RotateCursor(1);
    EXPECT_EQ(at(23, 75).character, '|');
    EffaceEcran();
    UpdateStatus("", 0);
    EXPECT_EQ(text(23, 3, 75), std::string(75, ' '));
}

// The inputs of one panel, then its six expected texts, each named after its row and column. An
// empty string means that nothing may stand at that place.
struct PanelCase {
    std::uint16_t board_set_type;
    std::int16_t switcher, tablo32, tonality;
    std::uint32_t com[14];
    const char* row19_4;
    const char* row19_50;
    const char* row20_50;
    const char* row21_50;
    const char* row20_4;
    const char* row21_4;
};

TEST_F(ScreenTest, DebugPanelTexts) {
    // The board set values show one bit for each name: 0x0A gives PAL and SQP, 0x06 PAL and CCIR.
    // In case 3, 0x35 also has bits 0x10 and 0x20 set, which must add no text.
    const PanelCase cases[] = {
        // 0: nothing detected yet
        {0, -1, -1, -1, {}, "Vendax KINETA card set = ", "", "", "", "", ""},
        // 1
        {0x0F,
         0xC8,
         0xD0,
         0x0D05,
         {0, 0, 0, 0x000502A0, 0x000702A8},
         "Vendax KINETA card set = NTSC PAL CCIR SQP ",
         "KN-SEGUE-FADE VIC = C800",
         "KN-TABLO-32 VIC = D000",
         "KN-TONALITY = int5 DMA 1,3",
         "Com3:2A0,5 Com4:2A8,7 ",
         ""},
        // 2
        {0x0A,
         -3,
         -3,
         -3,
         {0, 0, 0, 0, 0, 0, 0, 0x000301A0, 0, 0x00040280},
         "Vendax KINETA card set = PAL SQP ",
         "KN-SEGUE-FADE VIC = not found",
         "KN-TABLO-32 VIC = not found",
         "KN-TONALITY = not found",
         "",
         "Com7:1A0,3 Com9:280,4 "},
        // 3
        {0x35,
         0x0E,
         -1,
         0x4007,
         {},
         "Vendax KINETA card set = NTSC CCIR ",
         "KN-SEGUE-FADE VIC =  E00",
         "",
         "KN-TONALITY = int7, no wave",
         "",
         ""}, // %2X pads
        // 4
        {0x06,
         -1,
         0xC8,
         -2,
         {},
         "Vendax KINETA card set = PAL CCIR ",
         "",
         "KN-TABLO-32 VIC = C800",
         "KN-TONALITY = not configured",
         "",
         ""},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const PanelCase& p = cases[i];
        BoardSetType = p.board_set_type;
        debug_switcher = p.switcher;
        debug_tablo32 = p.tablo32;
        debug_tonality = p.tonality;
        // Replaces the whole table, so no port of the previous case stays behind; com must
        // therefore be as large as ComList.
        std::memcpy(ComList, p.com, sizeof ComList);
        DEBUGMODE = 1;
        EffaceEcran();
        struct Place {
            int row, column;
            const char* expected;
        };
        const Place places[] = {{19, 4, p.row19_4},   {19, 50, p.row19_50}, {20, 50, p.row20_50},
                                {21, 50, p.row21_50}, {20, 4, p.row20_4},   {21, 4, p.row21_4}};
        for (const Place& place : places) {
            const int n = static_cast<int>(std::strlen(place.expected));
            EXPECT_EQ(text(place.row, place.column, n), place.expected);
            for (int c = place.column; c < place.column + n; ++c)
                EXPECT_EQ(at(place.row, c).attribute, WHITE_ON_BLUE);
            // The cell after the text must be blank again, since the previous case may have had a
            // longer text here. For an empty text this is the first cell of the place itself.
            EXPECT_EQ(at(place.row, place.column + n), (Cell{' ', YELLOW_ON_BLUE}))
                << "nothing after the text at row " << place.row << " column " << place.column;
        }
    }
}

TEST_F(ScreenTest, LongSerialListRunsOverTheTextInColumn50) {
    DEBUGMODE = 1;
    debug_tablo32 = 0xC8;
    for (int n = 3; n <= 6; ++n)
        ComList[n] = 0x000A0000u | (0x2A0u + 8u * n); // irq 10
    EffaceEcran();
    // Four entries of 12 characters make 48, which from column 4 reach column 51. The port is
    // printed in hexadecimal, the interrupt 10 in decimal.
    const std::string list = "Com3:2B8,10 Com4:2C0,10 Com5:2C8,10 Com6:2D0,10 ";
    ASSERT_GT(list.size(), 46u);
    EXPECT_EQ(text(20, 4, static_cast<int>(list.size())), list);
    // The list covers columns 50 and 51, the KN of the text written there before it, and the
    // remaining 20 characters stay.
    EXPECT_EQ(text(20, 52, 20), "-TABLO-32 VIC = C800") << "the tail of the tablo text stays";
}

TEST_F(ScreenTest, RedrawEcranBlanksRows19To21Columns2To79Only) {
    // The blanking is expected in both modes; only the heading depends on debug mode.
    for (int debug : {0, 1}) {
        SCOPED_TRACE(debug);
        DEBUGMODE = static_cast<std::int16_t>(debug);
        fill_screen({'#', 0x4E});
        RedrawEcran();
        for (int r = 1; r <= 25; ++r)
            for (int c = 1; c <= 80; ++c) {
                const bool blanked = r >= 19 && r <= 21 && c >= 2 && c <= 79;
                if (!blanked) {
                    // Stops at the first wrong cell, as one stray scroll could otherwise report
                    // hundreds.
                    ASSERT_EQ(at(r, c), (Cell{'#', 0x4E})) << r << "," << c;
                } else if (!debug || !(r == 19 && c >= 4 && c < 29)) {
                    // Leaves out the 25 characters of the heading, columns 4 to 28, which are
                    // checked below.
                    ASSERT_EQ(at(r, c), (Cell{' ', YELLOW_ON_BLUE})) << r << "," << c;
                }
            }
        if (debug) {
            EXPECT_EQ(text(19, 4, 25), "Vendax KINETA card set = ");
        }
    }
}

TEST_F(ScreenTest, UpdateEcranRedrawsThePanelOnlyInDebugMode) {
    fill_screen({'#', 0x4E});
    // DEBUGMODE is still off here, so even the blanking that RedrawEcran does in both modes must
    // not happen.
    UpdateEcran();
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c)
            ASSERT_EQ(at(r, c), (Cell{'#', 0x4E})) << r << "," << c;
    DEBUGMODE = 1;
    debug_switcher = 0xD0;
    UpdateEcran();
    EXPECT_EQ(text(19, 50, 24), "KN-SEGUE-FADE VIC = D000");
    EXPECT_EQ(at(20, 50), (Cell{' ', YELLOW_ON_BLUE}));
}

TEST_F(ScreenTest, AfficheAndPokecarWriteAtThePlaceInTheColoursAndLeaveThemSet) {
    EffaceEcran();
    Affiche("abc", 14, 4, 10, 5);
    EXPECT_EQ(text(5, 10, 3), "abc");
    EXPECT_EQ(at(5, 12).attribute, 0x4E);
    // No position is given: the character goes where Affiche left the cursor, column 13 after
    // three characters from column 10.
    pokecar(0x1C9); // only the low 8 bits count
    EXPECT_EQ(at(5, 13), (Cell{0xC9, 0x4E}));
    // Setting a colour returns the one in force before, which is how the test reads it.
    EXPECT_EQ(conio::textcolor(7), 14);
    EXPECT_EQ(conio::textbackground(0), 4);
}

// ---- Framed boxes ------------------------------------------------------------------------

struct Frame {
    // The rows and columns of the border itself, so the text lies strictly inside.
    int top, left, bottom, right;
};

class BoxTest : public ScreenTest {
  protected:
    // Needs a screen filled with '#' beforehand, and a frame that does not touch the edge of the
    // screen, since it also reads cells just outside.
    void expect_frame(Frame fr, int style, std::uint8_t attribute) {
        // Taken in the table's order: horizontal, vertical, top-left, bottom-left, top-right,
        // bottom-right.
        const unsigned char* k = indexcadre[style];
        for (int c = fr.left + 1; c < fr.right; ++c) {
            EXPECT_EQ(at(fr.top, c), (Cell{k[0], attribute})) << "top, column " << c;
            EXPECT_EQ(at(fr.bottom, c), (Cell{k[0], attribute})) << "bottom, column " << c;
        }
        for (int r = fr.top + 1; r < fr.bottom; ++r) {
            EXPECT_EQ(at(r, fr.left), (Cell{k[1], attribute})) << "left, row " << r;
            EXPECT_EQ(at(r, fr.right), (Cell{k[1], attribute})) << "right, row " << r;
        }
        EXPECT_EQ(at(fr.top, fr.left), (Cell{k[2], attribute}));
        EXPECT_EQ(at(fr.bottom, fr.left), (Cell{k[3], attribute}));
        EXPECT_EQ(at(fr.top, fr.right), (Cell{k[4], attribute}));
        EXPECT_EQ(at(fr.bottom, fr.right), (Cell{k[5], attribute}));
        // Just outside, the sentinel is untouched.
        EXPECT_EQ(at(fr.top - 1, fr.left).character, '#');
        EXPECT_EQ(at(fr.bottom + 1, fr.right).character, '#');
        EXPECT_EQ(at(fr.top, fr.left - 1).character, '#');
        EXPECT_EQ(at(fr.bottom, fr.right + 1).character, '#');
    }
};

TEST_F(BoxTest, CancelQuestionGeometry) {
    fill_screen({'#', 0x4E});
    // Colours unlike those of the box, so that the checks at the end can tell restored colours
    // from leftover ones.
    conio::textcolor(12);
    conio::textbackground(1);
    AfficheDansCadre("Are you sure you want to CANCEL installation?\n(Y/N)", 4, 4, 7, 1, 40, 21);
    // Two lines about row 21 take rows 20 and 21. The longer has 45 characters and starts at 40 -
    // 22 = 18, ending at 62; the frame lies one cell further out on each side.
    expect_frame({19, 17, 22, 63}, 1, RED_ON_GREY);
    EXPECT_EQ(text(20, 18, 45), "Are you sure you want to CANCEL installation?");
    EXPECT_EQ(text(21, 18, 20), std::string(20, ' '));
    // The short line is centred on its own, at 40 - 2 = 38, not aligned with the long one.
    EXPECT_EQ(text(21, 38, 5), "(Y/N)");
    for (int r = 20; r <= 21; ++r)
        for (int c = 18; c <= 62; ++c)
            EXPECT_EQ(at(r, c).attribute, RED_ON_GREY) << r << "," << c;
    EXPECT_EQ(conio::textcolor(0), 12) << "the text colour is put back";
    EXPECT_EQ(conio::textbackground(0), 1) << "the background is put back";
}

TEST_F(BoxTest, OneLineTextsAreCentredAbout40And12) {
    for (int length : {0, 1, 2, 5, 6, 45, 74}) {
        SCOPED_TRACE(length);
        fill_screen({'#', 0x4E});
        const std::string line(static_cast<std::size_t>(length), 'x');
        // Text and frame have different colours here, red and blue on grey, so a mix-up of the two
        // arguments would show.
        AfficheDansCadre(line.c_str(), 4, 1, 7, 0, 40, 12);
        // The frame is one column outside the text: 5 characters occupy 38 to 42, between borders
        // at 37 and 43. An empty text still gets one blank column, between 39 and 41.
        const int left = length ? 39 - length / 2 : 39;
        const int right = length ? 40 - length / 2 + length : 41;
        expect_frame({11, left, 13, right}, 0, 0x71);
        EXPECT_EQ(text(12, left + 1, length), line);
        if (length == 0) {
            EXPECT_EQ(at(12, 40), (Cell{' ', RED_ON_GREY}));
        }
    }
}

TEST_F(BoxTest, TrailingLineFeedAddsAnEmptyLastLineAndEvenCountsMoveUp) {
    struct Case {
        const char* text;
        Frame frame;
    };
    // A line feed at the end opens one more, empty line. For "abc" and a line feed, the two lines
    // take rows 11 and 12, so the top border moves from 11 to 10 while the bottom one stays at 13.
    const Case cases[] = {
        {"abc", {11, 38, 13, 42}},        // 0 one line
        {"abc\n", {10, 38, 13, 42}},      // 1 two lines: up by one
        {"abc\n\n", {10, 38, 14, 42}},    // 2 three lines
        {"a\nbcdef\n", {10, 37, 14, 43}}, // 3
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        fill_screen({'#', 0x4E});
        AfficheDansCadre(cases[i].text, 4, 4, 7, 1, 40, 12);
        expect_frame(cases[i].frame, 1, RED_ON_GREY);
    }
}

TEST_F(BoxTest, BoardSetPromptBoxGeometry) {
    fill_screen({'#', 0x4E});
    std::string t = " What type of Vendax KINETA cards are installed   \n";
    t += " in your system?                                  \n\n\n\n\n\n";
    t += "--------------------------------------------------\n";
    t += "F3=Exit    Enter=Continue    arrows=select        ";
    AfficheDansCadre(t.c_str(), 4, 4, 7, 0, 40, 11);
    // Nine lines, five of them empty, about row 11: the text runs from 11 - 4 = 7 to 15. The width
    // of 50 gives columns 15 to 64.
    expect_frame({6, 14, 16, 65}, 0, RED_ON_GREY);
    EXPECT_EQ(text(7, 15, 50), " What type of Vendax KINETA cards are installed   ");
    for (int r = 9; r <= 13; ++r)
        EXPECT_EQ(text(r, 15, 50), std::string(50, ' ')) << r;
    EXPECT_EQ(text(15, 15, 50), "F3=Exit    Enter=Continue    arrows=select        ");
}

// ---- Keys --------------------------------------------------------------------------------

struct MaskCase {
    // The sum of the KEY_ bits: 0x185 allows Down, Up, F3 and Enter.
    std::uint16_t mask;
    const char* keys;
    std::uint16_t result;
    std::size_t left; // keys not taken
};

TEST_F(ScreenTest, AttendReponseReturnsOnlyAllowedKeys) {
    const MaskCase cases[] = {
        {0x005, "Esc y Y Up Down Left F1 F3 Enter", 0x004, 1}, // 0
        {0x005, "Esc Enter", 0x001, 0},                        // 1
        {0x008, "Enter", 0x008, 0},                            // 2 Enter's own bit not allowed
        {0x008, "F3 Enter", 0x008, 1},                         // 3 both codes of F3 taken
        {0x030, "Enter Esc x Y", 0x010, 0},                    // 4
        {0x030, "y", 0x010, 0},                                // 5
        {0x030, "n", 0x020, 0},                                // 6
        {0x030, "Enter N", 0x020, 0},                          // 7
        {0x185, "P p Esc Up", 0x080, 0},                       // 8
        {0x185, "Down", 0x100, 0},                             // 9
        {0x185, "F3", 0x004, 0},                               // 10
        {0x040, "y n p", 0x040, 0},                            // 11
        {0x041, "P", 0x040, 0},                                // 12
        {0x002, "Enter #0 Esc Esc", 0x002, 0},                 // 13 a bare 0 eats the next code
        {0x00A, "Esc", 0x002, 0},                              // 14 Esc's own bit first
        {0x088, "Up", 0x080, 0},                               // 15
        {0x088, "Right", 0x008, 0},                            // 16
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        auto& k = keys(cases[i].keys);
        EXPECT_EQ(AttendReponse(cases[i].mask), cases[i].result);
        // Keys left in the script show that the call stops at the first accepted key and does not
        // read ahead.
        EXPECT_EQ(k.remaining(), cases[i].left);
    }
}

TEST_F(ScreenTest, AttendReponseAfterAnExtendedKeyReadsAFreshKey) {
    keys("F3 Enter");
    // KEY_OTHER accepts F3 here without its own bit, a path that must take the scan code as well.
    EXPECT_EQ(AttendReponse(0x08), 0x08);
    EXPECT_EQ(AttendReponse(0x01), 0x01) << "the scan code of F3 must not be read as a key";
}

TEST_F(ScreenTest, AttendReponseWaitingWithNoKeysLeftEndsTheRun) {
    // Esc is refused under this mask, so the wait goes on and finds the script empty. The
    // exception ends a test whose script is too short, where the loop would otherwise wait for
    // ever.
    keys("Esc");
    EXPECT_THROW(AttendReponse(0x01), dos::KeysExhausted);
}

class EditorTest : public ScreenTest {
  protected:
    std::string edit(const char* script, int buflen = 30) {
        keys(script);
        fill_screen({'#', 0x4E});
        // The filler shows that Editeur empties the buffer itself, and lets a test see which bytes
        // were never written.
        std::memset(buffer, 0xCC, sizeof buffer);
        Editeur(buffer, buflen, 24, 12, 4, 7);
        return buffer;
    }
    char buffer[256];
};

TEST_F(EditorTest, TypingBackspaceDelLeftEscAndIgnoredKeys) {
    struct Case {
        const char* keys;
        const char* result;
    };
    const Case cases[] = {
        {"Enter", ""},                               // 0
        {"Backspace Backspace Enter", ""},           // 1 empty stays empty
        {"a b Backspace c Enter", "ac"},             // 2
        {"a b #127 Enter", "a"},                     // 3 DEL
        {"a b Left Enter", "a"},                     // 4
        {"a b Esc", "ab"},                           // 5 Esc keeps the text
        {"\"C:\\KINETA\" Enter", "C:\\KINETA"},      // 6
        {"a Right Home Delete F1 Up b Enter", "ab"}, // 7 other extended keys ignored
        {"a Tab #1 #26 b Enter", "ab"},              // 8 control codes ignored
        {"x #0xE9 Y Enter", "x\xE9Y"},               // 9 letters as typed, high codes kept
        {"Space a Space Enter", " a "},              // 10
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(edit(cases[i].keys), cases[i].result);
        EXPECT_EQ(keyboard->remaining(), 0u);
    }
}

TEST_F(EditorTest, AtMostBuflenLessOneCharacters) {
    const std::string typed = "abcdefghijklmnopqrstuvwxyz0123"; // 30
    // With the 4 at the end, 31 characters are typed into a field that holds 29. Each extra one
    // lands on index 29 and is replaced by the terminator.
    std::string script = "\"" + typed + "\" 4 Enter";
    EXPECT_EQ(edit(script.c_str()), typed.substr(0, 29));
    EXPECT_EQ(buffer[29], '\0');
    EXPECT_EQ(static_cast<unsigned char>(buffer[30]), 0xCC) << "nothing written past buflen";
    EXPECT_EQ(text(12, 24, 29), typed.substr(0, 29));
    // 29 columns from column 24 end at 52.
    EXPECT_EQ(at(12, 53), (Cell{'#', 0x4E})) << "the field is buflen - 1 wide";
    // With buflen 1 there is room for the terminator only, so nothing typed is kept.
    EXPECT_EQ(edit("a b c Enter", 1), "");
}

TEST_F(EditorTest, FieldImageIsTheTextThenBlanksWithTheCursorAfterTheText) {
    fill_screen({'#', 0x4E});
    auto& k = keys("a b Enter");
    Editeur(buffer, 10, 24, 12, 4, 7);
    ASSERT_EQ(k.waits.size(), 3u);
    // The third wait comes before Enter, when both letters have been drawn.
    const auto& last = k.waits[2];
    EXPECT_EQ(last.text(12, 24, 9), "ab       ");
    for (int c = 24; c < 33; ++c)
        EXPECT_EQ(last.at(12, c).attribute, RED_ON_GREY) << c;
    EXPECT_EQ(last.at(12, 33), (Cell{'#', 0x4E}));
    ASSERT_TRUE(vga.cursor());
    EXPECT_EQ(vga.cursor()->row, 11);
    EXPECT_EQ(vga.cursor()->column, 25) << "just after 'ab' at column 24 (0-based 23)";
}

TEST_F(EditorTest, F3ThenNReturnsToTheFieldWithTheText) {
    EffaceEcran();
    // Eight keys give eight waits, F3 counting once although it has two codes. Enter and Esc do
    // not answer the question, so it stays up until n.
    auto& k = keys("a b F3 Enter Esc n c Enter");
    Editeur(buffer, 30, 24, 12, 4, 7);
    EXPECT_STREQ(buffer, "abc");
    // The question was up at the wait after F3, and gone at the wait after N.
    ASSERT_EQ(k.waits.size(), 8u);
    EXPECT_EQ(k.waits[3].text(20, 18, 45), "Are you sure you want to CANCEL installation?");
    EXPECT_EQ(k.waits[6].text(20, 18, 45), std::string(45, ' '));
    // The field comes back with its text because Editeur draws it anew on every turn.
    EXPECT_EQ(k.waits[6].text(12, 24, 3), "ab ");
}

TEST_F(EditorTest, F3ThenYEndsTheProgramWithStatus0) {
    EffaceEcran();
    keys("a F3 y");
    // The end of the program arrives as an exception that passes through Editeur, so reaching the
    // line after the call is a failure.
    try {
        Editeur(buffer, 30, 24, 12, 4, 7);
        FAIL() << "Editeur returned";
    } catch (const dos::ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(text(20, 18, 45), "Are you sure you want to CANCEL installation?")
        << "the screen is left as it is";
}

// ---- Notice boxes ------------------------------------------------------------------------

TEST_F(ScreenTest, NoticeAnsweredWithEnterRedrawsTheScreen) {
    EffaceEcran();
    UpdateStatus("Searching for your Vendax KINETA cards...", 1);
    // Esc and y are not accepted by a notice, so the box is still waiting at the third key.
    auto& k = keys("Esc y Enter");
    AfficheAvis(" KN-SEGUE-FADE not found \n\n F3=Exit    Enter=Continue");
    ASSERT_EQ(k.waits.size(), 3u);
    // Three lines about row 12 start at row 11. The widest has 26 characters and begins at 40 - 13
    // = 27, which puts the corner at row 10, column 26.
    EXPECT_EQ(k.waits[0].at(10, 26).character, 0xC9) << "double frame about row 12";
    EXPECT_EQ(k.waits[0].text(11, 28, 25), " KN-SEGUE-FADE not found ");
    // Only the characters are compared: blanks take the text colour in force when they were
    // scrolled in, and on this second drawing it is no longer the light grey of a fresh boot. The
    // status text must be gone as well.
    Layout expected = installation_screen(false);
    for (int r = 1; r <= 25; ++r)
        for (int c = 1; c <= 80; ++c) {
            ASSERT_EQ(at(r, c).character, expected.cells[r - 1][c - 1].character) << r << "," << c;
        }
}

TEST_F(ScreenTest, NoticeAnsweredWithF3EndsAtOnceWithStatus0) {
    EffaceEcran();
    // The n would answer a cancel question if one were asked; it must still be in the script
    // afterwards.
    keys("F3 n");
    try {
        AfficheAvis("notice");
        FAIL() << "AfficheAvis returned";
    } catch (const dos::ProgramExit& e) {
        EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(keyboard->remaining(), 1u) << "no cancel question is asked";
    EXPECT_EQ(text(12, 37, 6), "notice");
}

} // namespace
