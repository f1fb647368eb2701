// The nearest name to a misspelt one.
#include "tools/kineta-pc/nearest.h"

#include <gtest/gtest.h>

namespace launcher {
namespace {

// Most pairs here are one edit apart, and the longer ones pin the choice between edits: sweep to
// screen changes w to c, adds r and changes p to n, which makes 3.
TEST(Nearest, EditDistance) {
    struct Case {
        const char* a;
        const char* b;
        std::size_t distance;
    } cases[] = {
        {"keys", "keys", 0},    // 0
        {"kyes", "keys", 1},    // 1: two neighbours swapped
        {"key", "keys", 1},     // 2: one left out
        {"keyss", "keys", 1},   // 3: one added
        {"kets", "keys", 1},    // 4: one changed
        {"", "run", 3},         // 5
        {"rnu", "run", 1},      // 6
        {"sweep", "screen", 3}, // 7
        {"ca", "abc", 3},       // 8: a swap is not edited again
        {"VGA", "vga", 0},      // 9: letter case aside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " " + c.b);
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance);
        // Each edit has an opposite of the same cost, so the distance must not depend on which
        // name comes first.
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance);
    }
}

// The limit is what decides here: --ones is 2 edits from --once and just passes, while -k needs 4
// added letters to become --keys and is refused.
TEST(Nearest, OnlyANearNameIsSuggested) {
    const std::vector<std::string> options = {"--once",   "--start",  "--keys",  "--keys-file",
                                              "--screen", "--report", "--trace", "--trace-devices"};
    struct Case {
        const char* word;
        const char* nearest; // nullptr: none is near enough
    } cases[] = {
        {"--kyes", "--keys"},                  // 0
        {"--keys-fiel", "--keys-file"},        // 1
        {"--trace-device", "--trace-devices"}, // 2
        {"--scren", "--screen"},               // 3
        {"--ones", "--once"},                  // 4
        {"--xyzzy", nullptr},                  // 5
        {"--reprot", "--report"},              // 6
        {"-k", nullptr},                       // 7
        {"--start", "--start"},                // 8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        const auto found = nearest(c.word, options);
        // The message dereferences found only when the check fails, and then found holds a name.
        if (c.nearest)
            EXPECT_EQ(found, std::optional<std::string>(c.nearest));
        else
            EXPECT_EQ(found, std::nullopt) << *found;
    }
    // With no candidates the loop never runs and the result stays empty.
    EXPECT_EQ(nearest("x", {}), std::nullopt);
}

} // namespace
} // namespace launcher
