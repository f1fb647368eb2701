// The sections of the HTML report, each made from the report JSON and appended to the page.
// A part that the report lacks gives a short note, so every page has the same sections.
#pragma once
#include "tools/kineta-pc/html_text.h"

#include <cstddef>
#include <string>
#include <vector>

namespace launcher::html {

// A screen the run kept, with the run it belongs to (index into "runs").
struct KeptScreen {
    const Json* screen; // the screen's fields: "screen", "attrs", and "ms", "why" when known
    std::size_t run;
};

// Every kept screen in order: each run's "screens", or its last screen when it has none.
std::vector<KeptScreen> kept_screens(const Json& report);

void overview_section(std::string& out, const Json& report);
void timeline_section(std::string& out, const Json& report, const std::vector<KeptScreen>& kept);
void screens_section(std::string& out, const Json& report, const std::vector<KeptScreen>& kept);
void record_section(std::string& out, const Json& report);
void diffs_section(std::string& out, const Json& report);
void windows_section(std::string& out, const Json& report);
void group_section(std::string& out, const Json& report);

// The style sheet and the flip-book's script, written into the page.
extern const char* const page_style;
extern const char* const page_script;

} // namespace launcher::html
