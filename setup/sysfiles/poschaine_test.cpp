/*
 * Pins the positions PosChaine returns: the first match without regard to case, -1 for none, and
 * the edge cases of empty, overlong and non-letter input.
 */
#include "setup/sysfiles/poschaine.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PositionCase {
    const char* source;
    const char* key;
    int expected;
};

TEST(PosChaine, FindsTheFirstPlaceWithoutRegardToCase) {
    // In row 0 the K of KINDRV stands after twelve characters, hence 12. In row 9 the try at 0
    // fails on its third character and the search resumes at 1, not behind the part already
    // compared. Row 12 uses @ and `, which differ by the same single bit as a capital and its
    // small letter but must not match.
    const PositionCase cases[] = {
        {"device = C:\\KINDRV.SYS NTSC SQP HARD", "kindrv", 12}, // 0
        {"FILES=30", "files", 0},                                // 1
        {"abc", "abcd", -1},                                     // 2 remainder too short
        {"abc", "", 0},                                          // 3 empty key
        {"", "", -1},                                            // 4 empty text
        {"", "a", -1},                                           // 5
        {"/nodebug", "DEBUG", 3},                                // 6
        {"/?", "?", 1},                                          // 7
        {"x?y", "?", 1},                                         // 8
        {"aaab", "aab", 1},                                      // 9 restart after a partial match
        {"debugDEBUG", "Debug", 0},                              // 10 first of two
        {"/knrsexclude2b2c2d", "2D", 16},                        // 11
        {"[@]", "[`]", -1},                                      // 12 only letters fold
        {"\xC9x", "\xC9X", 0},                                   // 13 bytes above 127 kept
        {"abc", "c", 2},                                         // 14 last position
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PosChaine(cases[i].source, cases[i].key), cases[i].expected);
    }
}

TEST(PosChaine, WorksOnTextsLongerThanItsWorkBuffer) {
    // The key sits at the very end, at 400 of 406 characters, the last place where it still fits.
    std::string line(400, 'x');
    line += "KINDRV";
    EXPECT_EQ(PosChaine(line.c_str(), "kindrv"), 400);
    const std::string key(300, 'x');
    EXPECT_EQ(PosChaine(line.c_str(), key.c_str()), 0);
}

TEST(PosChaine, ChangesNeitherText) {
    // Writable arrays, so that folding case in place would show up in the comparison.
    char source[] = "FILES=30";
    char key[] = "files";
    PosChaine(source, key);
    EXPECT_STREQ(source, "FILES=30");
    EXPECT_STREQ(key, "files");
}

} // namespace
