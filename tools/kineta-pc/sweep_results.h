// The results of a sweep: one per case, in the order of case names. They are written one
// JSON object per line (--json), read back by sweep-merge, and shown as a table on standard
// output and as an HTML page whose rows link to each case's own report.
#pragma once
#include "tools/kineta-pc/summary.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace launcher {

struct CaseResult {
    std::string name;
    int status = -1;                   // the case's run: kineta-pc's exit status
    std::optional<Summary> summary;    // none when the run left no report
    std::optional<std::string> error;  // why there is no summary
    std::optional<std::string> report; // the case's report JSON, when kept
    std::optional<std::string> html;   // the case's HTML report, when kept
    nlohmann::ordered_json expect;     // what the case expects, as the plan wrote it
    std::vector<std::string> failures; // the expectations not met
    bool has_expectations() const { return !expect.empty(); }
    // A case fails when it could not run or one of its expectations was not met.
    bool failed() const { return !summary || !failures.empty(); }
};

nlohmann::ordered_json result_json(const CaseResult& result);
// Throws std::runtime_error when `json` is not a case's result.
CaseResult result_from_json(const nlohmann::ordered_json& json);

// One object per line; `where` names the file in errors ("F.json:3: ...").
void write_results(const std::vector<CaseResult>& results, std::ostream& out);
std::vector<CaseResult> read_results(std::istream& in, const std::string& where);

// The table and, after it, a line per expectation not met ("case 'x': outcome: expected
// completed, got cancelled") and the count.
void write_table(const std::vector<CaseResult>& results, std::ostream& out);
// A self-contained page with the table; links are relative to the page's folder.
std::string results_page(const std::vector<CaseResult>& results, const std::filesystem::path& page);

// 0 when every case ran and met its expectations, else 1.
int sweep_status(const std::vector<CaseResult>& results);

} // namespace launcher
