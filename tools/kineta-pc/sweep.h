// kineta-pc sweep: every case of a plan run in its own copy of its base PC, each in a child
// kineta-pc (a run holds process-wide state, and a child is the isolation a case needs),
// several at once; then one table of outcomes. kineta-pc sweep-merge joins the results of
// shards run apart into the same table, page and exit status.
#pragma once
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct SweepOptions {
    std::filesystem::path plan;
    unsigned jobs = 0;                         // 0: the number of cores
    std::optional<std::string> shard;          // "K/N"
    std::optional<std::filesystem::path> json; // one object per case
    std::optional<std::filesystem::path> html; // the table as a page
    std::optional<std::filesystem::path> keep; // each case's PC folder and reports
};

struct MergeOptions {
    std::vector<std::string> inputs; // the --json files
    std::optional<std::filesystem::path> json;
    std::optional<std::filesystem::path> html;
};

// Give kineta-pc's exit status: 0 every expectation held, 1 not, 2 bad input.
int sweep_main(const SweepOptions& options, std::ostream& out, std::ostream& err);
int sweep_merge_main(const MergeOptions& options, std::ostream& out, std::ostream& err);

// "K/N" with 1 <= K <= N; nullopt when the text is not one.
std::optional<std::pair<unsigned, unsigned>> parse_shard(const std::string& text);
// The K-th of N contiguous slices of `count` items: [first, last).
std::pair<std::size_t, std::size_t> shard_slice(std::size_t count, unsigned k, unsigned n);

} // namespace launcher
