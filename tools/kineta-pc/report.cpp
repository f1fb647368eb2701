/*
 * Turns the records of a finished run into the JSON report and writes that report as text.
 * report_json builds the tree from a RunSummary, taking each program's part from run_json and the
 * disk changes from files_json. screen_json makes the entry of one kept screen for both run_json
 * and write_report, so a screen reads the same whether it went through the tree or was written
 * apart. write_report depends on the layout run_json gives: it finds the place of the screens by
 * the exact text of an empty "screens" array at its depth.
 */
#include "tools/kineta-pc/report.h"

#include "platform/conio/screen_dump.h"
#include "tools/kineta-pc/machine_file.h"
#include "tools/kineta-pc/unified_diff.h"

namespace launcher {

namespace {

// The console holds the bytes the program wrote, code page 437; JSON strings are UTF-8.
std::string console_text(const std::string& bytes) {
    std::string text;
    for (const char c : bytes) {
        // Plain char may be signed: byte 0x82 would then be -126, pass the test below as ASCII and
        // put a byte that is not UTF-8 into the JSON string. As unsigned it is 130 and goes
        // through the code page table.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            text += c;
        else
            text += conio::cp437_to_utf8(byte);
    }
    return text;
}

nlohmann::ordered_json files_json(const std::vector<FileChange>& files) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const FileChange& file : files) {
        nlohmann::ordered_json entry = {{"path", file.path}, {"change", file.change}};
        // The "diff" field is left out, not set to null, when unified_diff gives nothing for the
        // file.
        if (auto diff = unified_diff(file.path, file.before, file.after)) entry["diff"] = *diff;
        list.push_back(std::move(entry));
    }
    return list;
}

} // namespace

// The fields status, exec, warm and error are there only for the kind of end they belong to, so a
// reader looks at "end" first.
nlohmann::ordered_json run_json(const RunRecord& record) {
    const dos::RunOutcome& outcome = record.outcome;
    nlohmann::ordered_json run;
    run["program"] = outcome.program;
    run["args"] = outcome.args;
    run["boot"] = record.boot;
    run["end"] = std::string(dos::end_name(outcome.end));
    if (outcome.end == dos::RunOutcome::End::Exit) run["status"] = outcome.status;
    if (outcome.end == dos::RunOutcome::End::Exec && outcome.exec)
        run["exec"] = {
            {"path", outcome.exec->path}, {"args", outcome.exec->args}, {"cwd", outcome.exec->cwd}};
    if (outcome.end == dos::RunOutcome::End::Restart) run["warm"] = outcome.warm;
    if (outcome.end == dos::RunOutcome::End::Error) run["error"] = outcome.error;
    run["console"] = console_text(outcome.console);
    run["files"] = files_json(record.files);
    run["screen"] = record.screen;
    run["attrs"] = record.attrs;
    // Set even when no screen was kept: an empty array is dumped as [], which is the text
    // write_report searches for, while an unset field would be missing.
    run["screens"] = nlohmann::ordered_json::array();
    for (const KeptScreen& kept : record.screens)
        run["screens"].push_back(screen_json(kept));
    return run;
}

nlohmann::ordered_json screen_json(const KeptScreen& kept) {
    return {{"ms", kept.ms},
            {"why", std::string(why_name(kept.why))},
            {"screen", conio::screen_text(kept.page)},
            {"attrs", conio::screen_attrs(kept.page)}};
}

// Goes through the dumped tree line by line and copies it, except that the empty "screens" array
// of run number n is replaced by the screens of screens_of.runs[n]. The runs of both arguments
// must therefore be the same and in the same order.
void write_report(std::ostream& out, const nlohmann::ordered_json& report,
                  const RunSummary& screens_of) {
    // Each run's "screens" is its last field, at the depth of runs[i] in report.dump(2).
    constexpr std::string_view empty = "      \"screens\": []";
    const std::string text = report.dump(2);
    std::size_t run = 0, from = 0;
    while (from < text.size()) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + from, end - from);
        // Text inside a string value cannot match, because dump writes its line breaks as \n and
        // its quotes as \", so it never starts a line of this form. The last test keeps the index
        // into runs in range.
        const bool screens = line.starts_with(empty) &&
                             (line.size() == empty.size() || line.substr(empty.size()) == ",") &&
                             run < screens_of.runs.size();
        // A run that kept no screens takes the other branch: its line is already what the whole
        // tree would give.
        if (screens && !screens_of.runs[run].screens.empty()) {
            out << "      \"screens\": [";
            // Written before each entry, so the first follows the bracket on a new line and no
            // comma comes after the last.
            const char* between = "\n";
            for (const KeptScreen& kept : screens_of.runs[run].screens) {
                // One screen's text at a time, each line indented to its place.
                const std::string entry = screen_json(kept).dump(2);
                out << between;
                between = ",\n";
                for (std::size_t at = 0; at < entry.size();) {
                    std::size_t stop = entry.find('\n', at);
                    if (stop == std::string::npos) stop = entry.size();
                    // An entry of the array sits two steps deeper than the run's own braces, at 8
                    // spaces; the entry's own indent of 2 comes on top, which puts "ms" at 10.
                    out << "        " << std::string_view(entry).substr(at, stop - at);
                    if (stop < entry.size()) out << '\n';
                    at = stop + 1;
                }
            }
            // Puts back the comma, if the replaced line had one.
            out << "\n      ]" << line.substr(empty.size());
        } else {
            out << line;
        }
        // Runs without screens are counted too. With 2, 0 and 1 screens kept, the three places
        // stand for runs 0, 1 and 2; skipping the empty one would give the third run's screens to
        // the second.
        if (screens) ++run;
        if (end < text.size()) out << '\n';
        from = end + 1;
    }
    out << '\n';
}

nlohmann::ordered_json report_json(const RunSummary& summary, const MachineContext* context) {
    nlohmann::ordered_json report;
    report["machine"] = summary.machine;
    report["boots"] = summary.boots;
    // Whole milliseconds, rounded down: 1,999,999 ns gives 1.
    report["virtual_ms"] = summary.virtual_ns / 1'000'000;
    report["boot_messages"] = summary.boot_messages;
    report["files"] = files_json(summary.files);
    report["runs"] = nlohmann::ordered_json::array();
    for (const RunRecord& record : summary.runs)
        report["runs"].push_back(run_json(record));
    if (summary.nvram_error) report["nvram_error"] = *summary.nvram_error;
    if (context) {
        // This is the plain json type, which sorts its keys, so the devices' fields come in
        // alphabetical order after the fixed ones. A field with the name of one already in the
        // report replaces its value.
        nlohmann::json fields = nlohmann::json::object();
        context->fill_report(fields);
        for (const auto& [name, value] : fields.items())
            report[name] = nlohmann::ordered_json(value);
    }
    return report;
}

std::string screen_file_text(const std::vector<std::string>& screen) {
    std::string text;
    for (const std::string& row : screen)
        text += row + "\n";
    return text;
}

} // namespace launcher
