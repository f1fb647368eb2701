// The Windows part of the HTML report: every module load, script function call (its variable
// tables before and after, the changed entries marked), DDE command with its acknowledgement,
// message box and dialog with the answer that closed it, in the order they happened; then the
// Program Manager group the installation made.
#include "tools/kineta-pc/html_sections.h"

#include <algorithm>
#include <vector>

namespace launcher::html {

namespace {

// The results are the button numbers of the Windows API, from 1 for OK to 7 for No. The empty name
// at index 0 lets `result` index the table directly, so 6 gives "Yes"; a number outside 1 to 7 is
// shown as it is.
std::string button_name(long long result) {
    static const char* const names[] = {"",      "OK",     "Cancel", "Abort",
                                        "Retry", "Ignore", "Yes",    "No"};
    if (result >= 1 && result <= 7) return names[result];
    return std::to_string(result);
}

std::string buttons_of_style(long long style) {
    static const char* const sets[] = {
        "OK", "OK, Cancel", "Abort, Retry, Ignore", "Yes, No, Cancel", "Yes, No", "Retry, Cancel"};
    // The low four bits of a message box style choose its buttons; the higher bits hold the icon
    // and other options. Style 36 (0x24) leaves 4, "Yes, No". A set above 5 has no entry, so the
    // whole style is shown: 38 (0x26) gives "style 38".
    const long long set = style & 0x0F;
    return set < 6 ? sets[set] : "style " + std::to_string(style);
}

// The answer that closed a message box or a dialog.
std::string answer(const Json& event, bool message_box) {
    const auto result = event.find("result");
    // A missing and a null "result" both mean that nothing closed the box. A result of another
    // type that is not a number counts as 0 below.
    if (result == event.end() || result->is_null()) return "still open when the key script ran out";
    const long long value = result->is_number() ? result->get<long long>() : 0;
    if (message_box) return "answered " + button_name(value);
    // Only a dialog reads -1 as a failure to create it; a message box with that result has already
    // returned "answered -1".
    if (value == -1) return "could not be made";
    return "ended with " + std::to_string(value);
}

// Text wins over a number when an entry has both. The quotes keep the string "5" apart from the
// number 5, and an empty string apart from an entry that is missing, which matters because
// `table_rows` compares these texts to find changes.
std::string entry_value(const Json& entry) {
    if (const auto text = entry.find("text"); text != entry.end() && text->is_string())
        return "\"" + text->get<std::string>() + "\"";
    if (const auto value = entry.find("value"); value != entry.end() && value->is_number())
        return std::to_string(value->get<long long>());
    return "";
}

// One kind of table ("strings" or "numbers"), before and after side by side, by id.
void table_rows(std::string& out, const Json& before, const Json& after, const char* kind) {
    // The ids stay in the order they first appear, those of `before` first: 1, 3 before and 3, 2
    // after give the rows 1, 3, 2. Each id gets one row, even when it occurs on both sides or
    // twice on one.
    std::vector<long long> ids;
    for (const Json* side : {&before, &after})
        for (const Json& entry : list_field(*side, kind))
            if (const long long id = number_field(entry, "id", -1);
                std::find(ids.begin(), ids.end(), id) == ids.end())
                ids.push_back(id);
    // The first entry with the id counts. An id that is absent on this side gives an empty cell,
    // so a variable that was added or removed is marked as changed.
    auto value_of = [kind](const Json& side, long long id) -> std::string {
        for (const Json& entry : list_field(side, kind))
            if (number_field(entry, "id", -1) == id) return entry_value(entry);
        return "";
    };
    for (const long long id : ids) {
        const std::string old_value = value_of(before, id), new_value = value_of(after, id);
        out += old_value == new_value ? "<tr>" : "<tr class=\"changed\">";
        out += "<td>" + std::to_string(id) + "</td><td>" + escape(old_value) + "</td><td>" +
               escape(new_value) + "</td></tr>\n";
    }
}

void script_call(std::string& out, const Json& event) {
    out += "<li class=\"script\">Script call <code>" + escape(text_field(event, "module")) + "." +
           escape(text_field(event, "function")) + "</code> gave " +
           std::to_string(number_field(event, "result")) + "\n";
    const Json& before = list_field(event, "before");
    const Json& after = list_field(event, "after");
    out += "<table class=\"tables\"><tr><th>Variable</th><th>Before</th><th>After</th></tr>\n";
    // Numbers and strings are matched separately, so number 1 and string 1 each get their own row,
    // the numbers first.
    table_rows(out, before, after, "numbers");
    table_rows(out, before, after, "strings");
    out += "</table></li>\n";
}

// Appends one list item for each event, also for a kind it does not know, so the order and count
// on the page match the report.
void event_item(std::string& out, const Json& event) {
    const std::string kind = text_field(event, "kind");
    if (kind == "script") {
        script_call(out, event);
    } else if (kind == "module") {
        // A module event without "loaded" counts as refused.
        const bool loaded = event.value("loaded", false);
        out +=
            "<li class=\"module\">Module <code>" + escape(text_field(event, "name")) + "</code> ";
        if (loaded)
            out += "loaded from <code>" + escape(text_field(event, "path")) + "</code>";
        else
            out += "<span class=\"refused\">refused: " + escape(text_field(event, "error")) +
                   "</span>";
        out += "</li>\n";
    } else if (kind == "dde") {
        const std::string ack = text_field(event, "ack");
        // Any acknowledgement other than "positive", a missing one included, gets the negative
        // style, while the text shows the word from the report.
        out += "<li class=\"dde\">DDE <code>" + escape(text_field(event, "command")) + "</code> " +
               element("span", "acknowledged " + ack, ack == "positive" ? "positive" : "negative") +
               "</li>\n";
    } else if (kind == "message_box") {
        out += "<li class=\"message-box\">Message box <q>" + escape(text_field(event, "caption")) +
               "</q> (" + escape(buttons_of_style(number_field(event, "style"))) +
               "): " + element("q", text_field(event, "text")) + " " +
               element("span", answer(event, true), "end") + "</li>\n";
    } else if (kind == "dialog") {
        out += "<li class=\"dialog\">Dialog <code>" + escape(text_field(event, "module")) + " " +
               escape(text_field(event, "name")) + "</code> " +
               element("span", answer(event, false), "end") + "</li>\n";
    } else {
        out += element("li", "Event " + kind) + "\n";
    }
}

} // namespace

void windows_section(std::string& out, const Json& report) {
    out += "<section id=\"windows\">\n<h2>Windows</h2>\n";
    const Json& windows = list_field(report, "windows");
    // This holds both for a report without "windows" and for one where it is empty. The section is
    // closed before returning, so the page stays well formed.
    if (windows.empty()) {
        out +=
            element("p", "The PC has no Windows part in this report.", "note") + "\n</section>\n";
        return;
    }
    const Json& version = list_field(windows, "version");
    // The version is shown only when it is a pair of numbers; the parts are printed without
    // padding, so [3, 10] gives 3.10 and [3, 1] gives 3.1.
    if (version.size() == 2 && version[0].is_number() && version[1].is_number())
        out += element("p", "Windows version " + std::to_string(version[0].get<int>()) + "." +
                                std::to_string(version[1].get<int>())) +
               "\n";
    const Json& events = list_field(windows, "events");
    if (events.empty()) out += element("p", "Nothing happened in Windows.", "note") + "\n";
    out += "<ol class=\"events\">\n";
    for (const Json& event : events)
        event_item(out, event);
    out += "</ol>\n</section>\n";
}

void group_section(std::string& out, const Json& report) {
    out += "<section id=\"group\">\n<h2>Program Manager group</h2>\n";
    // The lookups can be nested because a missing summary gives an empty array, in which the
    // second lookup again finds nothing and gives an empty array.
    const Json& group = list_field(list_field(report, "summary"), "group");
    if (group.empty()) {
        out += element("p", "The run made or updated no group.", "note") + "\n</section>\n";
        return;
    }
    out += "<p>" + element("strong", text_field(group, "name")) + " in <code>" +
           escape(text_field(group, "file")) + "</code>, " + escape(text_field(group, "action")) +
           "</p>\n<ol class=\"items\">\n";
    // An item that is not a string is skipped without a note.
    for (const Json& item : list_field(group, "items"))
        if (item.is_string()) out += element("li", item.get<std::string>()) + "\n";
    out += "</ol>\n</section>\n";
}

} // namespace launcher::html
