/*
 * Checks how a sweep is split into shards, and how its results are written and read. The shard
 * tests call shard_slice over many sizes and parse_shard on good and bad texts. The result tests
 * build their cases with sample(), send them through the JSON lines, the table or the page, and
 * compare the outcome with exact text or with the JSON of the original. Nothing is run and no file
 * is written: streams in memory stand in for the files.
 */
#include "tools/kineta-pc/sweep.h"
#include "tools/kineta-pc/sweep_results.h"

#include <gtest/gtest.h>

#include <sstream>

namespace launcher {
namespace {

// The counts include 0 and numbers smaller than the number of shards, where some slices must be
// empty.
TEST(SweepShards, SlicesCoverEveryCaseOnceInOrder) {
    for (const std::size_t count : {0u, 1u, 2u, 6u, 7u, 28u, 100u}) {
        for (const unsigned n : {1u, 2u, 3u, 8u, 30u}) {
            SCOPED_TRACE(std::to_string(count) + " cases in " + std::to_string(n));
            // `smallest` starts at its highest possible value and `largest` at its lowest, so the
            // first slice sets both.
            std::size_t next = 0, smallest = count, largest = 0;
            for (unsigned k = 1; k <= n; ++k) {
                // Shards are numbered from 1, and a slice runs from `first` up to but not
                // including `last`.
                const auto [first, last] = shard_slice(count, k, n);
                // Each slice must begin where the one before ended. With the check that the last
                // one ends at `count`, this rules out gaps and overlaps.
                EXPECT_EQ(first, next) << "slice " << k;
                next = last;
                smallest = std::min(smallest, last - first);
                largest = std::max(largest, last - first);
            }
            EXPECT_EQ(next, count);
            // Sizes may differ by one when the division leaves a rest: 7 cases in 3 shards come as
            // slices of 2 and 3.
            EXPECT_LE(largest - smallest, 1u) << "equal slices";
        }
    }
}

// K must lie from 1 to N and the whole text must fit the form, without signs, spaces or anything
// after it. The last row keeps K within N and is still refused, so large numbers have a limit of
// their own.
TEST(SweepShards, OnlyKOfNIsTaken) {
    const std::pair<const char*, std::optional<std::pair<unsigned, unsigned>>> cases[] = {
        {"1/3", std::pair{1u, 3u}},
        {"3/3", std::pair{3u, 3u}},
        {"12/40", std::pair{12u, 40u}},
        {"0/3", std::nullopt},
        {"4/3", std::nullopt},
        {"1/0", std::nullopt},
        {"1", std::nullopt},
        {"/3", std::nullopt},
        {"1/", std::nullopt},
        {"a/3", std::nullopt},
        {"1/3x", std::nullopt},
        {"-1/3", std::nullopt},
        {"1 /3", std::nullopt},
        {"9999999/9999999", std::nullopt},
    };
    for (const auto& [text, want] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_shard(text), want);
    }
}

// A case that ran and left a report. The failures are taken as given and not worked out from the
// outcome, so a caller must pass ones that fit. No record is set, hence "none" in the table.
CaseResult sample(const std::string& name, Outcome outcome, std::vector<std::string> failures) {
    CaseResult r;
    r.name = name;
    r.status = outcome == Outcome::Failed ? 1 : 0;
    Summary s;
    s.outcome = outcome;
    s.boots = 2;
    s.pc_folder = "/tmp/pc";
    s.files["C"].created = {"C:\\KINDRV.SYS"};
    s.files["C"].changed = {"C:\\CONFIG.SYS", "C:\\WINDOWS\\SYSTEM.INI"};
    s.ports = {{0x2A0, 5, 3}};
    r.summary = s;
    // Not empty, so the table's last column says "met" or "NOT MET" and not "-".
    r.expect = {{"outcome", "completed"}};
    r.failures = std::move(failures);
    r.report = "/tmp/kept/" + name + "/report.json";
    return r;
}

// Covers the three kinds of result: met, failed on an expectation, and not run at all, which has
// an error and no summary.
TEST(SweepResults, JsonLinesReadBackAsWritten) {
    std::vector<CaseResult> results{
        sample("a", Outcome::Completed, {}),
        sample("b", Outcome::Failed, {"outcome: expected completed, got failed"}),
        {}};
    results[2].name = "c";
    results[2].status = 2;
    results[2].error = "kineta-pc exited with status 2: bad machine file";
    std::ostringstream out;
    write_results(results, out);
    std::istringstream in(out.str());
    const auto back = read_results(in, "r.json");
    ASSERT_EQ(back.size(), results.size());
    for (std::size_t i = 0; i < back.size(); ++i) {
        SCOPED_TRACE(results[i].name);
        // Compared as JSON, which also evens out the third result's unset `expect`: it is null
        // before writing and {} after reading.
        EXPECT_EQ(result_json(back[i]), result_json(results[i]));
        // Only the first passes: the second has a failure, the third no summary.
        EXPECT_EQ(back[i].failed(), i != 0);
    }
    EXPECT_EQ(sweep_status(back), 1);
    EXPECT_EQ(sweep_status({back[0]}), 0);
}

// The three lines fail in different ways: an object that lacks keys, text that is not JSON, and
// JSON that is not an object.
TEST(SweepResults, ALineThatIsNotAResultIsNamed) {
    const char* lines[] = {"{\"case\": \"a\"}\n", "not json\n", "[1, 2]\n"};
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        std::ostringstream good;
        write_results({sample("a", Outcome::Completed, {})}, good);
        std::istringstream in(good.str() + "\n" + line);
        try {
            read_results(in, "r.json");
            ADD_FAILURE() << "taken";
        } catch (const std::runtime_error& bad) {
            EXPECT_EQ(std::string(bad.what()).rfind("r.json:3: ", 0), 0u) << bad.what();
        }
    }
}

// Compares the whole output, so it pins the column widths, the two spaces between columns, the
// lack of padding after the last cell, and the order: table, failures, count.
TEST(SweepResults, TheTableNamesEachFailingFact) {
    std::vector<CaseResult> results{
        sample("fine", Outcome::Completed, {}),
        sample("wrong", Outcome::Failed,
               {"outcome: expected completed, got failed", "boots: expected 1, got 2"})};
    std::ostringstream out;
    write_table(results, out);
    EXPECT_EQ(out.str(),
              "case   outcome    boots  record  ports             files                            "
              "expected\n"
              "fine   completed  2      none    COM3 0x2A0 IRQ 5  1 created, 2 changed, 0 deleted  "
              "met\n"
              "wrong  failed     2      none    COM3 0x2A0 IRQ 5  1 created, 2 changed, 0 deleted  "
              "NOT MET\n"
              "case 'wrong': outcome: expected completed, got failed\n"
              "case 'wrong': boots: expected 1, got 2\n"
              "2 cases, 1 failing\n");
}

// The page lies in /tmp/kept. The first report is beneath that folder and gets a relative link;
// the second is outside it and gets a file URL.
TEST(SweepResults, ThePageLinksEachCaseToItsReport) {
    std::vector<CaseResult> results{sample("a<b", Outcome::Completed, {}),
                                    sample("elsewhere", Outcome::Completed, {})};
    results[0].report = "/tmp/kept/a<b/report.json";
    results[1].report = "/srv/other/report.json";
    const std::string page = results_page(results, "/tmp/kept/sweep.html");
    EXPECT_NE(page.find("<a href=\"a&lt;b/report.json\">a&lt;b</a>"), std::string::npos) << page;
    EXPECT_NE(page.find("<a href=\"file:///srv/other/report.json\">elsewhere</a>"),
              std::string::npos)
        << page;
    // Searches the whole page, so it covers the row's id and the link's address as well as the
    // visible name.
    EXPECT_EQ(page.find("a<b"), std::string::npos) << "names are escaped";
}

} // namespace
} // namespace launcher
