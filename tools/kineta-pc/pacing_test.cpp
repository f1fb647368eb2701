// Pacing against a wall clock of the test's own: how long the pacer sleeps for what virtual
// time, and how a paced installation compares with one at full speed.
#include "tools/kineta-pc/pacing.h"

#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/run.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace launcher {
namespace {

using pc::timing::milliseconds;

// Time passes only when the pacer sleeps, or when the test says the host worked.
class TestWallClock final : public WallClock {
  public:
    Nanoseconds now() override { return now_; }
    void sleep_until(Nanoseconds when) override {
        // A time already past neither moves the clock back nor counts as sleep.
        if (when > now_) slept_ += when - now_, now_ = when;
    }
    void work(Nanoseconds how_long) { now_ += how_long; }
    Nanoseconds slept() const { return slept_; }

  private:
    // Starts at 5 s while the tests' virtual time starts near 0, so a pacer that compared the two
    // clocks directly, without its starting points, would fail.
    Nanoseconds now_ = milliseconds(5000);
    Nanoseconds slept_ = 0;
};

// Covers both ends of the range, values outside it, trailing text, the empty string, and max,
// which is matched with its letter case.
TEST(Speed, TheFactorsAndMaxAreReadOthersRefused) {
    const struct {
        const char* text;
        std::optional<double> speed;
    } cases[] = {
        {"max", 0.0},           {"1", 1.0},           {"4", 4.0},
        {"0.5", 0.5},           {"0.01", 0.01},       {"1000", 1000.0},
        {"0", std::nullopt},    {"-1", std::nullopt}, {"2000", std::nullopt},
        {"fast", std::nullopt}, {"1x", std::nullopt}, {"", std::nullopt},
        {"MAX", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_speed(c.text), c.speed);
    }
}

TEST(Pacer, SleepsVirtualTimeDividedByTheSpeed) {
    for (const double speed : {1.0, 4.0, 0.5}) {
        SCOPED_TRACE(speed);
        // A new clock for each speed, since slept() only adds up.
        TestWallClock wall;
        Pacer pacer(wall, speed);
        for (int ms = 0; ms <= 1000; ms += 33)
            pacer.keep_pace(milliseconds(static_cast<std::uint64_t>(ms)));
        // The call at 0 sets the start and the last one is at 990 ms, so speed 4 sleeps 247.5 ms
        // and speed 0.5 sleeps 1980 ms. The margin of 1 microsecond covers rounding in the
        // division.
        EXPECT_NEAR(static_cast<double>(wall.slept()), 990e6 / speed, 1e3);
    }
}

TEST(Pacer, FullSpeedAndFastForwardDoNotSleep) {
    TestWallClock wall;
    Pacer max(wall, 0);
    Pacer forward(wall, 1);
    forward.set_fast_forward(true);
    for (int ms = 0; ms <= 1000; ms += 33) {
        max.keep_pace(milliseconds(static_cast<std::uint64_t>(ms)));
        forward.keep_pace(milliseconds(static_cast<std::uint64_t>(ms)));
    }
    EXPECT_EQ(wall.slept(), 0u);
    forward.set_fast_forward(false);
    // While fast-forward was on, keep_pace returned before setting a start. This call sets it at
    // 2000 ms without sleeping, and the next one sleeps the 500 ms after it.
    forward.keep_pace(milliseconds(2000));
    forward.keep_pace(milliseconds(2500));
    EXPECT_EQ(wall.slept(), milliseconds(500)) << "back at pace from where the PC was";
}

TEST(Pacer, ALongSleepWakesForCommandsAndEndsWhenThePaceChanges) {
    TestWallClock wall;
    Pacer pacer(wall, 0.01); // a virtual second takes 100 s
    pacer.keep_pace(0);
    int wakes = 0;
    // 10 ms at speed 0.01 is 1000 ms of wall time, slept in 20 steps of 50 ms.
    pacer.keep_pace(milliseconds(10), [&] { ++wakes; });
    EXPECT_EQ(wall.slept(), milliseconds(1000));
    EXPECT_EQ(wakes, 20) << "every 50 ms";

    int until_stopped = 0;
    // Another 1000 ms would be due, but the third wake stops the pacer after 150 ms, which takes
    // the total to 1150 ms.
    pacer.keep_pace(milliseconds(20), [&] {
        if (++until_stopped == 3) pacer.stop();
    });
    EXPECT_EQ(wall.slept(), milliseconds(1150)) << "three wakes, then no more sleep";
    int until_forward = 0;
    // This second pacer shares the clock, so its two steps of 50 ms bring the same total to 1250
    // ms.
    Pacer forward(wall, 0.01);
    forward.keep_pace(0);
    forward.keep_pace(milliseconds(10), [&] {
        if (++until_forward == 2) forward.set_fast_forward(true);
    });
    EXPECT_EQ(wall.slept(), milliseconds(1250));
}

TEST(Pacer, AHostThatFallsBehindIsNotMadeToRush) {
    TestWallClock wall;
    Pacer pacer(wall, 1);
    pacer.keep_pace(0);
    wall.work(milliseconds(2000)); // the host took 2 s for 100 ms of the PC
    // Due 100 ms after the start but reached at 2000 ms, so the host is 1900 ms behind, over the
    // limit of 250 ms. The start moves to this moment and virtual time 100 ms; without that, the
    // call at 600 ms would not sleep at all.
    pacer.keep_pace(milliseconds(100));
    pacer.keep_pace(milliseconds(600));
    EXPECT_EQ(wall.slept(), milliseconds(500)) << "the next 500 ms at pace, no catching up";
}

TEST(Pacer, TimeSpentAtTheKeyboardIsNotSleptAgain) {
    TestWallClock wall;
    Pacer pacer(wall, 1);
    pacer.keep_pace(0);
    wall.work(milliseconds(3000));    // the user thought
    pacer.restart(milliseconds(150)); // the key's virtual wait counts as that thinking
    // Lies before the restart's virtual time of 150 ms, so keep_pace returns at once. The call at
    // 150 ms is due exactly now, and only the 250 ms up to 400 ms are slept.
    pacer.keep_pace(milliseconds(100));
    pacer.keep_pace(milliseconds(150));
    EXPECT_EQ(wall.slept(), 0u);
    pacer.keep_pace(milliseconds(400));
    EXPECT_EQ(wall.slept(), milliseconds(250));
}

// A whole scripted installation, paced on the test's clock and at full speed: the reports are
// the same, screen for screen, and the paced one took the virtual time in wall time.
class PacedInstallation : public ::testing::Test {
  protected:
    fs::path root;
    void SetUp() override {
        std::random_device random;
        root = fs::temp_directory_path() / ("kineta-pace-" + std::to_string(random()));
        // The root must exist first, because make_pc_folder refuses a target whose parent is
        // missing.
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Makes a new PC folder from the complete template, runs it with scripted keys and returns the
    // report it wrote, less the entries that name the folder or the outputs. These differ with
    // each name and would spoil the comparison.
    nlohmann::json install(const std::string& name, const std::string& speed, WallClock* wall) {
        const fs::path pc = root / name;
        make_pc_folder(pc, find_template(templates_folder(), "complete"));
        RunOptions options;
        options.folder = pc;
        options.keys = "Up Enter Enter n Enter n Enter";
        options.report = root / (name + ".json");
        options.allow_terminal = false;
        options.speed = speed;
        options.wall = wall;
        std::ostringstream out, err;
        EXPECT_EQ(run_pc(options, out, err), exit_normal) << err.str();
        std::ifstream in(*options.report);
        nlohmann::json report = nlohmann::json::parse(in);
        report.erase("pc_folder"); // where each ran, when the report says it
        if (report.contains("summary")) report["summary"].erase("pc_folder");
        if (report.contains("summary")) report["summary"].erase("outputs");
        return report;
    }
};

TEST_F(PacedInstallation, GivesTheSameReportAsOneAtFullSpeed) {
    const nlohmann::json max = install("max", "max", nullptr);
    // Guards the comparison: two reports with hardly any runs in them could match without showing
    // much.
    ASSERT_GT(max["runs"].size(), 2u);
    for (const char* speed : {"1", "4"}) {
        SCOPED_TRACE(speed);
        TestWallClock wall;
        // The speed goes into the name because make_pc_folder refuses a folder that already has
        // files in it.
        const nlohmann::json paced = install(std::string("paced-") + speed, speed, &wall);
        EXPECT_EQ(paced, max);
        const double virtual_ns = max["virtual_ms"].get<double>() * 1e6;
        // The margin is 2% of the virtual time, not of the expected sleep: at speed 4 the sleep is
        // a quarter of the virtual time, so it may be off by 8% of itself.
        EXPECT_NEAR(static_cast<double>(wall.slept()), virtual_ns / std::stod(speed),
                    0.02 * virtual_ns)
            << "the wall clock took the PC's time";
    }
}

} // namespace
} // namespace launcher
