// The screen history: which screens are kept, when and why.
#include "tools/kineta-pc/screen_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace launcher {
namespace {

using pc::timing::milliseconds;

// A page whose top-left cell holds `c`.
conio::TextPage page(char c) {
    conio::TextPage p;
    // The second value is the same for each letter, so two of these pages can differ only in this
    // cell's character.
    p.cells[0] = {static_cast<std::uint8_t>(c), 0x07};
    return p;
}

// One step of a run: a look at the clock's period, a key awaited or the end, at `ms`.
struct Step {
    char kind; // 'l' look, 'k' key, 'e' end
    char screen;
    int ms;
};

// What was kept: "<screen>:<why>@<ms>".
std::vector<std::string> kept(const std::vector<Step>& steps) {
    // A new history for each call, so a case's result depends on its own steps alone.
    ScreenHistory history;
    for (const Step& step : steps) {
        const auto now = milliseconds(static_cast<std::uint64_t>(step.ms));
        // Any kind other than 'l' and 'k' is taken as the end.
        if (step.kind == 'l')
            history.look(page(step.screen), now);
        else
            history.keep(page(step.screen), now,
                         step.kind == 'k' ? ScreenWhy::Key : ScreenWhy::End);
    }
    std::vector<std::string> out;
    for (const KeptScreen& k : history.cut())
        out.push_back(std::string(1, static_cast<char>(k.page.cells[0].character)) + ":" +
                      std::string(why_name(k.why)) + "@" + std::to_string(k.ms));
    return out;
}

// Each case runs a short list of steps and compares the whole list kept, so an extra screen fails
// it as much as a missing one. In the case of a notice that then waits, looks at 10 and 20 keep
// 'a' as a notice at 10; the key at 25 changes only the reason, which is why 10 stays the expected
// time.
TEST(ScreenHistory, KeepsWhatStoodWhatWaitedAndTheEnd) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> kept;
    } cases[] = {
        {"a screen seen at two looks stood: kept from when it was first seen",
         {{'l', 'a', 10}, {'l', 'a', 20}},
         {"a:notice@10"}},
        {"a screen seen at one look only flashed by",
         {{'l', 'a', 10}, {'l', 'b', 20}, {'l', 'c', 30}},
         {}},
        {"one that stands longer is kept once",
         {{'l', 'a', 10}, {'l', 'a', 20}, {'l', 'a', 30}, {'l', 'a', 40}},
         {"a:notice@10"}},
        {"a key awaited keeps the screen at once",
         {{'k', 'a', 5}, {'k', 'b', 6}},
         {"a:key@5", "b:key@6"}},
        {"the same screen waiting twice is kept once",
         {{'k', 'a', 5}, {'k', 'a', 6}, {'l', 'a', 10}, {'l', 'a', 20}},
         {"a:key@5"}},
        {"a notice that then waits for a key is a screen that waited",
         {{'l', 'a', 10}, {'l', 'a', 20}, {'k', 'a', 25}},
         {"a:key@10"}},
        {"a screen that comes back after another is kept again",
         {{'k', 'a', 5}, {'k', 'b', 6}, {'l', 'a', 10}, {'l', 'a', 20}},
         {"a:key@5", "b:key@6", "a:notice@10"}},
        {"a key between two looks: the screen seen before it has not stood",
         {{'l', 'a', 10}, {'k', 'b', 15}, {'l', 'a', 20}},
         {"b:key@15"}},
        {"the end is kept unless it is the last screen kept",
         {{'k', 'a', 5}, {'e', 'a', 9}, {'e', 'b', 12}},
         {"a:key@5", "b:end@12"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kept(c.steps), c.kept);
    }
}

// The second run begins on the page the first one ended with. After the cut there is no last
// screen to compare with, so that page counts as new.
TEST(ScreenHistory, EachCutStartsAfresh) {
    ScreenHistory history;
    history.keep(page('a'), milliseconds(1), ScreenWhy::Key);
    ASSERT_EQ(history.cut().size(), 1u);
    // This first look only makes 'a' the candidate; a second equal look would be needed to keep
    // it.
    history.look(page('a'), milliseconds(10));
    EXPECT_TRUE(history.current().empty()) << "a look alone keeps nothing";
    // The keep drops the candidate from 10 ms and adds the page once, under its own reason.
    history.keep(page('a'), milliseconds(20), ScreenWhy::End);
    const auto second = history.cut();
    ASSERT_EQ(second.size(), 1u) << "the next run's first screen is kept, like the last run's";
    EXPECT_EQ(second[0].why, ScreenWhy::End);
}

} // namespace
} // namespace launcher
