/*
 * Turns the results of a sweep into JSON lines, a text table and an HTML page, and reads the JSON
 * lines back. The table and the page both take their cells from row(), whose order must match
 * `header`. CaseResult::failed() is the one test behind the "met" field, the failing counts, the
 * page's row classes and the sweep's exit status. A result without a summary is a case that did
 * not run, and each output shows it as an error or a failure instead of leaving it out.
 */
#include "tools/kineta-pc/sweep_results.h"

#include "tools/kineta-pc/html_text.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace launcher {

namespace {

// An unset value is written as null, not left out, because string_or_null needs the key to be
// there.
template <class T> nlohmann::ordered_json or_null(const std::optional<T>& value) {
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

// Null gives no value, but a missing key or a value that is not a string throws; result_from_json
// turns that into its own error.
std::optional<std::string> string_or_null(const nlohmann::ordered_json& json, const char* key) {
    const auto& value = json.at(key);
    if (value.is_null()) return std::nullopt;
    return value.get<std::string>();
}

// Gives "none", "invalid" or, for a valid record, "valid" followed by the type and name that are
// known, as in "valid type 2".
std::string record_cell(const Summary& s) {
    if (!s.record) return "none";
    if (!s.record->valid) return "invalid";
    std::string text = "valid";
    if (s.record->type) text += " type " + std::to_string(*s.record->type);
    if (s.record->name) text += " " + *s.record->name;
    return text;
}

std::string ports_cell(const Summary& s) {
    if (s.ports.empty()) return "none";
    std::string text;
    for (const PortFacts& p : s.ports) {
        std::ostringstream port;
        // std::dec is needed before the IRQ: the stream would stay in hex and print IRQ 11 as B.
        port << "COM" << p.com << " 0x" << std::hex << std::uppercase << p.base << std::dec
             << " IRQ " << p.irq;
        text += (text.empty() ? "" : ", ") + port.str();
    }
    return text;
}

// Totals over the drives: one file created on C and two on D read as "3 created".
std::string files_cell(const Summary& s) {
    std::size_t created = 0, changed = 0, deleted = 0;
    for (const auto& [drive, c] : s.files) {
        created += c.created.size();
        changed += c.changed.size();
        deleted += c.deleted.size();
    }
    return std::to_string(created) + " created, " + std::to_string(changed) + " changed, " +
           std::to_string(deleted) + " deleted";
}

// The missing summary is tested first, so a case that never ran says "error" even when it has
// expectations, and one that ran without any says "-" instead of "met".
std::string expected_cell(const CaseResult& r) {
    if (!r.summary) return "error";
    if (!r.has_expectations()) return "-";
    return r.failures.empty() ? "met" : "NOT MET";
}

// Must return as many cells as `header` has names, in the same order: write_table sizes its widths
// by `header`, and results_page looks up each cell's class there by index.
std::vector<std::string> row(const CaseResult& r) {
    // The empty strings keep the last cell under "expected".
    if (!r.summary) return {r.name, "error", "", "", "", "", expected_cell(r)};
    const Summary& s = *r.summary;
    return {r.name,        outcome_name(s.outcome), std::to_string(s.boots), record_cell(s),
            ports_cell(s), files_cell(s),           expected_cell(r)};
}

// These names are also the CSS classes of the page's cells; its style rules for td.case and
// td.expected depend on them.
const std::vector<std::string> header = {"case",  "outcome", "boots",   "record",
                                         "ports", "files",   "expected"};

// A link from the page's folder to `target`: relative when it can be, else a file URL.
std::string link_to(const std::string& target, const fs::path& page) {
    // Made absolute because lexically_relative gives an empty path when one side is absolute and
    // the other is not.
    const fs::path folder = fs::absolute(page).parent_path();
    // Compares the paths as text, so neither file has to exist: /tmp/kept/a/report.json seen from
    // /tmp/kept gives a/report.json.
    const fs::path relative = fs::path(target).lexically_relative(folder);
    // A first part of ".." means that the target lies outside the page's folder.
    if (!relative.empty() && *relative.begin() != "..") return relative.generic_string();
    return "file://" + fs::absolute(target).generic_string();
}

} // namespace

nlohmann::ordered_json result_json(const CaseResult& r) {
    nlohmann::ordered_json json;
    json["case"] = r.name;
    json["status"] = r.status;
    // Written for readers of the file; result_from_json ignores it and lets failed() work it out
    // again from the summary and failures.
    json["met"] = !r.failed();
    json["failures"] = r.failures;
    // A case without expectations may hold a null here; it is written as {} so that the field is
    // always an object or what the plan gave. Both count as empty for has_expectations().
    json["expect"] = r.expect.empty() ? nlohmann::ordered_json::object() : r.expect;
    json["error"] = or_null(r.error);
    json["report"] = or_null(r.report);
    json["html"] = or_null(r.html);
    json["summary"] = r.summary ? summary_json(*r.summary) : nlohmann::ordered_json();
    return json;
}

// Each key read here must be present, even if null. Errors of the JSON library become
// std::runtime_error; any other exception from summary_from_json passes through unchanged.
CaseResult result_from_json(const nlohmann::ordered_json& json) {
    try {
        CaseResult r;
        r.name = json.at("case").get<std::string>();
        r.status = json.at("status").get<int>();
        r.failures = json.at("failures").get<std::vector<std::string>>();
        r.expect = json.at("expect");
        r.error = string_or_null(json, "error");
        r.report = string_or_null(json, "report");
        r.html = string_or_null(json, "html");
        // A null summary leaves the field unset, which makes failed() true for the case.
        if (!json.at("summary").is_null()) r.summary = summary_from_json(json.at("summary"));
        return r;
    } catch (const nlohmann::json::exception& bad) {
        throw std::runtime_error(std::string("not a sweep result: ") + bad.what());
    }
}

// dump() without an indent puts no line break in its output, and escapes those inside strings, so
// one result is one line.
void write_results(const std::vector<CaseResult>& results, std::ostream& out) {
    for (const CaseResult& r : results)
        out << result_json(r).dump() << "\n";
}

std::vector<CaseResult> read_results(std::istream& in, const std::string& where) {
    std::vector<CaseResult> results;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        // Counted before blank lines are skipped, so that errors give the line's number in the
        // file.
        ++number;
        // "\r" is in the set so that an empty line ending in CR LF counts as blank.
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            results.push_back(result_from_json(nlohmann::ordered_json::parse(line)));
        } catch (const std::exception& bad) {
            // Adds the place to both kinds of failure: text that is not JSON, and JSON that is not
            // a result.
            throw std::runtime_error(where + ":" + std::to_string(number) + ": " + bad.what());
        }
    }
    return results;
}

void write_table(const std::vector<CaseResult>& results, std::ostream& out) {
    // The header is the first row, so its names count towards the column widths as well.
    std::vector<std::vector<std::string>> rows{header};
    for (const CaseResult& r : results)
        rows.push_back(row(r));
    std::vector<std::size_t> width(header.size(), 0);
    for (const auto& cells : rows)
        for (std::size_t i = 0; i < cells.size(); ++i)
            width[i] = std::max(width[i], cells[i].size());
    for (const auto& cells : rows) {
        std::string line;
        // Cells are padded to the column's width plus two spaces: "fine" in a column 5 wide gets 5
        // - 4 + 2 = 3. The last cell gets none, so lines do not end in spaces.
        for (std::size_t i = 0; i < cells.size(); ++i)
            line += cells[i] +
                    (i + 1 < cells.size() ? std::string(width[i] - cells[i].size() + 2, ' ') : "");
        out << line << "\n";
    }
    std::size_t failing = 0;
    for (const CaseResult& r : results) {
        // A case that did not run has no facts to compare, so its line gives the error instead, or
        // "no report" when none was noted.
        if (!r.summary)
            out << "case '" << r.name << "': did not run: " << r.error.value_or("no report")
                << "\n";
        for (const std::string& failure : r.failures)
            out << "case '" << r.name << "': " << failure << "\n";
        if (r.failed()) ++failing;
    }
    out << results.size() << " cases, " << failing << " failing\n";
}

std::string results_page(const std::vector<CaseResult>& results, const fs::path& page) {
    std::ostringstream html;
    // Counted ahead of the rows because the title and heading come first.
    std::size_t failing = 0;
    for (const CaseResult& r : results)
        if (r.failed()) ++failing;
    html << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<title>Sweep: " << results.size() << " cases, " << failing << " failing</title>\n"
         << "<style>body{font-family:sans-serif;margin:1.5em}table{border-collapse:collapse}"
            "th,td{border:1px solid #999;padding:.25em .6em;text-align:left;vertical-align:top}"
            "th{background:#ddd}tr.failed td{background:#fdd}tr.met td.expected{color:#060}"
            "td.case{white-space:nowrap}ul{margin:0;padding-left:1.2em}</style>\n</head>\n<body>\n"
         << "<h1>Sweep: " << results.size() << " cases, " << failing << " failing</h1>\n"
         << "<table id=\"cases\">\n<thead><tr>";
    for (const std::string& name : header)
        html << "<th>" << name << "</th>";
    html << "</tr></thead>\n<tbody>\n";
    for (const CaseResult& r : results) {
        const auto cells = row(r);
        // A case that ran without expectations gets the class "met" although its last cell reads
        // "-".
        html << "<tr class=\"" << (r.failed() ? "failed" : "met") << "\" id=\"case-"
             << html::escape(r.name) << "\">";
        // The HTML report is preferred; the JSON report is linked when there is no HTML, and with
        // neither the name stands without a link.
        const std::optional<std::string>& target = r.html ? r.html : r.report;
        html << "<td class=\"case\">";
        if (target)
            html << "<a href=\"" << html::escape(link_to(*target, page)) << "\">"
                 << html::escape(r.name) << "</a>";
        else
            html << html::escape(r.name);
        html << "</td>";
        // Starts at 1 because the name's cell, with its link, is already written.
        for (std::size_t i = 1; i < cells.size(); ++i) {
            html << "<td class=\"" << header[i] << "\">" << html::escape(cells[i]);
            // The reasons go into the last cell, under "expected".
            if (i + 1 == cells.size() && (!r.failures.empty() || r.error)) {
                html << "<ul>";
                if (r.error) html << "<li>" << html::escape(*r.error) << "</li>";
                for (const std::string& failure : r.failures)
                    html << "<li>" << html::escape(failure) << "</li>";
                html << "</ul>";
            }
            html << "</td>";
        }
        html << "</tr>\n";
    }
    html << "</tbody>\n</table>\n</body>\n</html>\n";
    return html.str();
}

// An empty list gives 0, as no case in it failed.
int sweep_status(const std::vector<CaseResult>& results) {
    return std::any_of(results.begin(), results.end(),
                       [](const CaseResult& r) { return r.failed(); })
               ? 1
               : 0;
}

} // namespace launcher
