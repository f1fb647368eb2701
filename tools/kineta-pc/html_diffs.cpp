// The unified diff of every text file the run changed, each line coloured by what it is.
#include "tools/kineta-pc/html_sections.h"

namespace launcher::html {

namespace {

const char* line_class(std::string_view line, bool in_header) {
    if (in_header && (line.starts_with("--- ") || line.starts_with("+++ "))) return "head";
    if (line.starts_with("@@")) return "hunk";
    if (line.starts_with("+")) return "add";
    if (line.starts_with("-")) return "del";
    if (line.starts_with("\\")) return "nonl";
    return "";
}

void append_diff(std::string& out, std::string_view diff) {
    out += "<pre class=\"diff\">";
    bool in_header = true;
    while (!diff.empty()) {
        const std::size_t end = diff.find('\n');
        std::string_view line = diff.substr(0, end);
        diff.remove_prefix(end == std::string_view::npos ? diff.size() : end + 1);
        if (line.starts_with("@@")) in_header = false;
        // DOS files end their lines with CR LF: the CR is part of the diff, not of the view.
        if (line.ends_with('\r')) line.remove_suffix(1);
        out += element("span", line, line_class(line, in_header)) + "\n";
    }
    out += "</pre>\n";
}

} // namespace

void diffs_section(std::string& out, const Json& report) {
    out += "<section id=\"diffs\">\n<h2>Changed text files</h2>\n";
    bool any = false;
    for (const Json& file : list_field(report, "files")) {
        const std::string diff = text_field(file, "diff");
        if (diff.empty()) continue;
        any = true;
        const std::string path = text_field(file, "path");
        out += "<div class=\"file-diff\" data-path=\"" + escape(path) + "\">\n<h3><code>" +
               escape(path) + "</code> " + escape(text_field(file, "change")) + "</h3>\n";
        append_diff(out, diff);
        out += "</div>\n";
    }
    if (!any) out += element("p", "The run changed no text file.", "note") + "\n";
    out += "</section>\n";
}

} // namespace launcher::html
