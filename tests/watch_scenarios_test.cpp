// Watching a whole installation: every screen kept in the report, in order, with the boots,
// the notices and the screens that waited for a key; the pictures, the recording and the keys
// written beside it.
#include "tests/scenario.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace scenario {
namespace {

// Types one scripted installation into a PC folder and checks the ways a run can be watched
// afterwards: the screens kept in the JSON report, the PNG pictures, the terminal recording and
// the recorded keys. The first test pins down what the report itself must hold. The picture and
// recording tests then measure their files against the report of the same run, frames by the
// number of kept screens and times by virtual_ms. The last test feeds the recorded keys to a
// second PC folder and compares the two reports.
const std::string whole_installation = "Up Enter Enter n Enter n Enter";

// The index of the first screen at or after `from` whose text holds `what`, or -1.
int find_screen(const nlohmann::json& screens, const std::string& what, int from = 0) {
    // Rows are searched one at a time, so a text that wraps onto the next row is not found; pass a
    // piece that stands on one row.
    for (int i = from; i < static_cast<int>(screens.size()); ++i)
        for (const auto& row : screens[static_cast<std::size_t>(i)]["screen"])
            if (has(row.get<std::string>(), what)) return i;
    return -1;
}

TEST(WatchScenario, TheScreenHistoryOfAWholeInstallationHoldsBothBootsInOrder) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const PcRun run = run_pc(dir, pc, whole_installation);
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    const auto& runs = run.report["runs"];
    ASSERT_EQ(runs.size(), 3u);

    // Declared outside the loop over the programs, so time may not step back across a restart
    // either. Starting at -1 lets a first screen at 0 ms pass.
    long long last_ms = -1;
    for (const auto& program : runs) {
        SCOPED_TRACE(program["program"].get<std::string>());
        const auto& screens = program["screens"];
        ASSERT_FALSE(screens.empty());
        for (std::size_t i = 0; i < screens.size(); ++i) {
            const auto& kept = screens[i];
            EXPECT_GE(kept["ms"].get<long long>(), last_ms) << "in the order they were shown";
            last_ms = kept["ms"];
            EXPECT_TRUE(kept["why"] == "key" || kept["why"] == "notice" || kept["why"] == "end");
            ASSERT_EQ(kept["screen"].size(), 25u);
            ASSERT_EQ(kept["attrs"].size(), 25u);
            // An 80-column row has 160 characters of attributes, two for a cell.
            EXPECT_EQ(kept["attrs"][0].get<std::string>().size(), 160u);
            // The comparison stays within one program's list; its first screen has no predecessor.
            // Text and attributes must both be equal to count as a repeat, so a change of colour
            // alone makes a new screen.
            if (i > 0) {
                EXPECT_FALSE(kept["screen"] == screens[i - 1]["screen"] &&
                             kept["attrs"] == screens[i - 1]["attrs"])
                    << "consecutive identical screens are kept once";
            }
        }
        EXPECT_EQ(screens.back()["screen"], program["screen"]) << "the last one is the end";
        EXPECT_LE(last_ms, run.report["virtual_ms"].get<long long>());
    }

    // First boot: DOS starts, setup asks, the restart notice waits for its key.
    const auto& first = runs[0]["screens"];
    const int boot1 = find_screen(first, "Starting MS-DOS");
    const int restart = find_screen(first, "press any key to reboot", boot1);
    ASSERT_GE(boot1, 0);
    // The second search starts on the screen the first one found, so both texts on one screen
    // would give equal indexes. Greater-than therefore demands two separate screens.
    ASSERT_GT(restart, boot1);
    EXPECT_EQ(first[static_cast<std::size_t>(boot1)]["why"], "notice");
    EXPECT_EQ(first[static_cast<std::size_t>(restart)]["why"], "key");
    // Second boot: the driver CONFIG.SYS now loads, then the searches stand on the screen.
    const auto& second = runs[1]["screens"];
    const int boot2 = find_screen(second, "Device VIZZDRVX installed");
    const int cards = find_screen(second, "Searching for your Vendax KINETA cards", boot2);
    const int ports = find_screen(second, "Searching for your KN-RS-422/232", cards);
    ASSERT_GE(boot2, 0);
    ASSERT_GT(cards, boot2);
    ASSERT_GT(ports, cards);
    EXPECT_EQ(second[static_cast<std::size_t>(ports)]["why"], "notice");
    EXPECT_EQ(find_screen(first, "Device VIZZDRVX installed"), -1)
        << "the first boot had no driver yet";
    // Windows: its dialogs waited for keys.
    EXPECT_GE(find_screen(runs[2]["screens"], "installation of KINETA Homespun Composer is"), 0);
}

// The width and height a PNG file's header gives, or 0 x 0 when it is not a PNG.
std::pair<unsigned, unsigned> png_size(const std::string& bytes) {
    // The 24 bytes are the signature (8), the first chunk's length (4) and type (4), then width
    // (4) and height (4). That puts the width at 16 and the height at 20, and the length check
    // covers both reads.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    const auto be32 = [&](std::size_t at) {
        unsigned v = 0;
        // Most significant byte first: 00 00 02 D0 gives 0, 0, 2, then 2 * 256 + 208 = 720.
        // Without the cast to unsigned char, D0 could be sign-extended and overwrite the higher
        // bits.
        for (std::size_t i = 0; i < 4; ++i)
            v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be32(16), be32(20)};
}

TEST(WatchScenario, TheScreenshotAndTheFramesArePicturesOfTheKeptScreens) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const PcRun run = run_pc(
        dir, pc, whole_installation,
        {"--screenshot", (dir / "last.png").string(), "--frames", (dir / "frames").string()});
    ASSERT_EQ(run.result.status, 0) << run.result.err;
    // 80 columns by 25 rows in 720 x 400 pixels makes a character cell of 9 x 16.
    EXPECT_EQ(png_size(read_file(dir / "last.png")), std::make_pair(720u, 400u));
    // Summed over the programs, because the frames of the whole run share one folder and one
    // numbering.
    std::size_t kept = 0;
    for (const auto& program : run.report["runs"])
        kept += program["screens"].size();
    std::size_t frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "frames")) {
        ++frames;
        EXPECT_EQ(png_size(read_file(entry.path())), std::make_pair(720u, 400u)) << entry.path();
    }
    EXPECT_EQ(frames, kept);
    char last[16];
    // With 12 kept screens this is 0012.png. Numbering from 0000 would give the same count of
    // files but end at 0011.png, which the count alone would not show.
    std::snprintf(last, sizeof last, "%04zu.png", kept);
    EXPECT_TRUE(std::filesystem::exists(dir / "frames" / last)) << "numbered from 0001";
}

TEST(WatchScenario, TheRecordingIsAnAsciicastOfTheRunInVirtualTime) {
    TempDir dir;
    const auto pc = new_pc(dir, "pc");
    const auto cast = dir / "run.cast";
    const PcRun run = run_pc(dir, pc, whole_installation, {"--record", cast.string()});
    ASSERT_EQ(run.result.status, 0) << run.result.err;

    std::istringstream lines(read_file(cast));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line));
    const auto header = nlohmann::json::parse(line);
    EXPECT_EQ(header["version"], 2);
    EXPECT_EQ(header["width"], 80);
    EXPECT_EQ(header["height"], 25);
    // Starting from 0 also rejects a negative time in the first event.
    double last = 0;
    std::string shown;
    int events = 0;
    while (std::getline(lines, line)) {
        const auto event = nlohmann::json::parse(line);
        ASSERT_TRUE(event.is_array() && event.size() == 3) << line;
        ASSERT_TRUE(event[0].is_number()) << line;
        EXPECT_GE(event[0].get<double>(), last) << "in time order";
        last = event[0];
        EXPECT_EQ(event[1], "o");
        // Joined before searching, since a text on the screen may be split between two events.
        shown += event[2].get<std::string>();
        ++events;
    }
    EXPECT_GT(events, 10);
    // Events are timed in seconds and the report in milliseconds; the extra 0.001 leaves one
    // millisecond for rounding.
    EXPECT_LE(last, run.report["virtual_ms"].get<double>() / 1000 + 0.001) << "virtual time";
    for (const char* text : {"Starting MS-DOS", "Searching for your KN-RS-422/232",
                             "installation of KINETA Homespun Composer is"})
        EXPECT_TRUE(has(shown, text)) << text;

    // asciinema itself reads it back (on a terminal of its own: it wants one).
    const std::string command = "script -qec 'asciinema cat " + cast.string() +
                                "' /dev/null < /dev/null > " + (dir / "cat.txt").string() + " 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << read_file(dir / "cat.txt");
    EXPECT_TRUE(has(read_file(dir / "cat.txt"), "Searching for your KN-RS-422/232"));
}

TEST(WatchScenario, RecordedKeysReplayTheRunExactly) {
    TempDir dir;
    const auto keys = dir / "typed.keys";
    const auto first_pc = new_pc(dir, "first");
    const auto second_pc = new_pc(dir, "second");
    // The keys after the installation add a quoted text, a # code and a click to the plain key
    // names. The status is not required to be 0, just to be the same in the replay.
    const PcRun first = run_pc(dir, first_pc, whole_installation + " \"C:\\KIN\" #35 Click:3",
                               {"--record-keys", keys.string()});
    const std::string script = read_file(keys);
    EXPECT_TRUE(has(script, "Up Enter")) << script;
    const Result again = kineta_pc({"run", second_pc.string(), "--keys-file", keys.string(),
                                    "--report", (dir / "again.json").string()},
                                   dir.path());
    EXPECT_EQ(again.status, first.result.status) << again.err;
    nlohmann::json a = first.report, b = read_json(dir / "again.json");
    // The runs use different folders and were asked for different output files, so those fields
    // must differ and are dropped. What remains has to be equal, down to the ms of the kept
    // screens.
    for (auto* report : {&a, &b}) {
        report->erase("pc_folder");
        if (report->contains("summary")) (*report)["summary"].erase("pc_folder");
        if (report->contains("summary")) (*report)["summary"].erase("outputs");
    }
    EXPECT_EQ(a, b);
}

} // namespace
} // namespace scenario
