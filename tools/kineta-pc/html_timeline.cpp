// The top of the HTML report: how the run went (the summary when the report has one, the
// machine, boots, virtual time, the files changed), then the timeline: each boot with what it
// noticed and the programs that ran in it, how each ended, and links to its screens.
#include "tools/kineta-pc/html_sections.h"

#include <map>

namespace launcher::html {

namespace {

// An end without a phrase of its own is returned as it stands, so the page still shows it; a run
// with no "end" gives an empty text.
std::string end_text(const Json& run) {
    const std::string end = text_field(run, "end");
    if (end == "exit") return "exited with status " + std::to_string(number_field(run, "status"));
    if (end == "restart") {
        const auto warm = run.find("warm");
        // Without a boolean in "warm" the text leaves open which kind of restart it was, instead
        // of taking it for a cold one.
        if (warm == run.end() || !warm->is_boolean()) return "restarted the PC";
        return warm->get<bool>() ? "restarted the PC (warm)" : "restarted the PC (cold)";
    }
    if (end == "exec") return "started " + text_field(list_field(run, "exec"), "path");
    if (end == "no-keys") return "waited for a key the key script did not have";
    if (end == "power-cut") return "the power was cut";
    if (end == "error") return "failed: " + text_field(run, "error");
    return end;
}

// Each word gets a blank in front, the first too, so the result can follow the program name
// directly: ["/debug"] gives " /debug", and no words give nothing.
std::string joined(const Json& words) {
    std::string text;
    for (const Json& word : words)
        if (word.is_string()) text += " " + word.get<std::string>();
    return text;
}

// Writes nothing for an empty list, so a run that changed no file leaves no empty list behind in
// the timeline.
void files_list(std::string& out, const Json& files) {
    if (files.empty()) return;
    out += "<ul class=\"files\">";
    for (const Json& file : files) {
        const std::string path = text_field(file, "path");
        out += "<li><code>" + escape(path) + "</code> " + escape(text_field(file, "change"));
        // The link leads to the section of all diffs, not to the diff of this one file.
        if (file.contains("diff")) out += " (<a href=\"#diffs\">diff</a>)";
        out += "</li>";
    }
    out += "</ul>\n";
}

} // namespace

void overview_section(std::string& out, const Json& report) {
    out += "<section id=\"overview\">\n<table class=\"facts\">\n";
    // A report without a summary gives an empty array here; `text_field` then returns "" for it,
    // and the two rows that depend on the summary are left out.
    const Json& summary = list_field(report, "summary");
    auto row = [&](const std::string& name, const std::string& value) {
        out += "<tr><th>" + escape(name) + "</th><td>" + escape(value) + "</td></tr>\n";
    };
    if (const std::string text = text_field(summary, "text"); !text.empty()) row("Outcome", text);
    row("Machine", text_field(report, "machine"));
    if (const std::string folder = text_field(summary, "pc_folder"); !folder.empty())
        row("PC folder", folder);
    row("Boots", std::to_string(number_field(report, "boots")));
    row("Virtual time", std::to_string(number_field(report, "virtual_ms")) + " ms");
    row("Programs", std::to_string(list_field(report, "runs").size()));
    out += "</table>\n<h2>Files</h2>\n";
    const Json& files = list_field(report, "files");
    if (files.empty())
        out += element("p", "The run changed no file.", "note") + "\n";
    else
        files_list(out, files);
    out += "</section>\n";
}

void timeline_section(std::string& out, const Json& report, const std::vector<KeptScreen>& kept) {
    out += "<section id=\"timeline\">\n<h2>Timeline</h2>\n<ol class=\"timeline\">\n";
    // The screens of each run, as numbers in the flip-book (from 1).
    std::map<std::size_t, std::vector<std::size_t>> screens_of;
    // Kept screens of the runs 0, 0, 1 give run 0 the numbers 1 and 2 and run 1 the number 3. The
    // numbers count through the whole report, since they also form the link targets.
    for (std::size_t index = 0; index < kept.size(); ++index)
        screens_of[kept[index].run].push_back(index + 1);

    const Json& runs = list_field(report, "runs");
    const Json& messages = list_field(report, "boot_messages");
    // 0 means that no boot is open yet, which relies on boots being numbered from 1.
    long long boot = 0;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        const Json& run = runs[index];
        const long long run_boot = number_field(run, "boot", 1);
        // Runs have to come grouped by boot: a new number closes the item of the boot before and
        // opens the next, so the boots 1, 1, 2 give two items with two runs and one.
        if (run_boot != boot) {
            if (boot != 0) out += "</ol></li>\n";
            boot = run_boot;
            out += "<li class=\"boot\"><h3>Boot " + std::to_string(boot) + "</h3>\n";
            // The colon and blank belong to the prefix, so boot 1 does not also pick up the
            // messages of boot 10. A boot's messages appear only when a run belongs to it.
            const std::string prefix = "boot " + std::to_string(boot) + ": ";
            for (const Json& message : messages)
                if (message.is_string() && message.get<std::string>().starts_with(prefix))
                    out += element("p", message.get<std::string>().substr(prefix.size()), "note") +
                           "\n";
            out += "<ol>\n";
        }
        out += "<li class=\"run\"><code class=\"program\">" + escape(text_field(run, "program")) +
               escape(joined(list_field(run, "args"))) +
               "</code>: " + element("span", end_text(run), "end");
        // `operator[]` makes an empty list for a run that kept no screen, so the lookup cannot
        // fail; the map must stay non-const for this.
        const auto& numbers = screens_of[index];
        if (!numbers.empty()) {
            out += " <span class=\"screens\">screens";
            for (const std::size_t number : numbers)
                out += " <a href=\"#screen-" + std::to_string(number) + "\">" +
                       std::to_string(number) + "</a>";
            out += "</span>";
        }
        out += "\n";
        files_list(out, list_field(run, "files"));
        if (const std::string console = text_field(run, "console"); !console.empty())
            out += "<details><summary>Output</summary>" + element("pre", console) + "</details>\n";
        out += "</li>\n";
    }
    // The loop closes a boot only when the next one begins, so the last is closed here; with no
    // runs there is nothing to close.
    if (boot != 0) out += "</ol></li>\n";
    out += "</ol>\n</section>\n";
}

} // namespace launcher::html
