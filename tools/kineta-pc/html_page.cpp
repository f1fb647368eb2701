/*
 * Builds the whole page as one string: the head with its style, then the sections in reading
 * order, then the script, which comes last so that the markup above it has been parsed when it
 * runs.
 */
#include "tools/kineta-pc/html_page.h"

#include "tools/kineta-pc/html_sections.h"

namespace launcher {

std::string html_page(const nlohmann::ordered_json& report) {
    using namespace html;
    const std::string title = "KINETA PC run: " + text_field(report, "machine");
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += element("title", title) + "\n<style>" + page_style + "</style>\n</head>\n<body>\n";
    page += element("h1", title) + "\n";
    // Collected once for the two sections that take it, so they number the screens alike.
    const std::vector<KeptScreen> kept = kept_screens(report);
    overview_section(page, report);
    timeline_section(page, report, kept);
    screens_section(page, report, kept);
    record_section(page, report);
    diffs_section(page, report);
    windows_section(page, report);
    group_section(page, report);
    page += "<script>" + std::string(page_script) + "</script>\n</body>\n</html>\n";
    return page;
}

} // namespace launcher
