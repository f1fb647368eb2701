// The kept screens as a flip-book: each screen a <pre> of 25 rows of 80 cells, every run of
// cells with one attribute a <span> of its text and background colour.
#include "tools/kineta-pc/html_sections.h"

namespace launcher::html {

namespace {

// The bytes of the UTF-8 character that starts with `lead`.
std::size_t utf8_length(unsigned char lead) {
    // Tested from the longest lead down: E2 is below F0 but not below E0, so it gives 3. An ASCII
    // byte or a stray continuing byte gives 1, so the caller moves on through broken text as well.
    if (lead >= 0xF0) return 4;
    if (lead >= 0xE0) return 3;
    if (lead >= 0xC0) return 2;
    return 1;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The attribute of cell `cell`: two hex digits, background first; light grey on black when
// the row has none.
int attribute(std::string_view attrs, std::size_t cell) {
    // Both digits must be there: in a row of 160 digits cell 79 uses digits 158 and 159, and cell
    // 80 falls back to 07.
    if (2 * cell + 1 >= attrs.size()) return 0x07;
    const int high = hex_digit(attrs[2 * cell]);
    const int low = hex_digit(attrs[2 * cell + 1]);
    return high < 0 || low < 0 ? 0x07 : high << 4 | low;
}

void append_row(std::string& out, std::string_view row, std::string_view attrs) {
    static constexpr char digits[] = "0123456789ABCDEF";
    // -1 means that no span is open yet. An attribute is 0 to 255, so the first cell differs from
    // it and opens one.
    int current = -1;
    std::size_t cell = 0;
    for (std::size_t at = 0; at < row.size(); ++cell) {
        // A character cut off at the end of the row takes the bytes that are left. `at` counts
        // bytes and `cell` characters, since the attributes go by cell.
        const std::size_t length =
            std::min(utf8_length(static_cast<unsigned char>(row[at])), row.size() - at);
        const int attr = attribute(attrs, cell);
        if (attr != current) {
            if (current >= 0) out += "</span>";
            out += "<span class=\"f";
            // The low digit is the text colour, the high one the background: 4E gives the classes
            // fE b4.
            out += digits[attr & 0x0F];
            out += " b";
            out += digits[attr >> 4];
            out += "\">";
            current = attr;
        }
        out += escape(row.substr(at, length));
        at += length;
    }
    if (current >= 0) out += "</span>";
    out += "\n";
}

std::string why_text(const std::string& why) {
    if (why == "key") return "waiting for a key";
    if (why == "notice") return "a notice";
    if (why == "end") return "the end of the program";
    return why;
}

std::string caption(const Json& report, const KeptScreen& kept, std::size_t index,
                    std::size_t count) {
    // `kept` must come from this same report: at() throws when its run index is out of range.
    const Json& run = list_field(report, "runs").at(kept.run);
    std::string text = "Screen " + std::to_string(index + 1) + " of " + std::to_string(count) +
                       ": boot " + std::to_string(number_field(run, "boot", 1)) + ", " +
                       text_field(run, "program");
    // -1 marks a missing time, so a screen at 0 ms still shows its time.
    if (const long long ms = number_field(*kept.screen, "ms", -1); ms >= 0)
        text += ", at " + std::to_string(ms) + " ms";
    if (const std::string why = text_field(*kept.screen, "why"); !why.empty())
        text += ", " + why_text(why);
    return text;
}

} // namespace

// The result points into `report`, which must outlive it and stay unchanged. The order, run by
// run, gives the screens their numbers.
std::vector<KeptScreen> kept_screens(const Json& report) {
    std::vector<KeptScreen> kept;
    const Json& runs = list_field(report, "runs");
    for (std::size_t run = 0; run < runs.size(); ++run) {
        const Json& screens = list_field(runs[run], "screens");
        if (screens.is_array() && !screens.empty()) {
            for (const Json& screen : screens)
                kept.push_back({&screen, run});
        } else if (!list_field(runs[run], "screen").empty()) {
            // The run itself carries "screen" and "attrs" just as a kept screen does, so the same
            // code can draw it.
            kept.push_back({&runs[run], run});
        }
    }
    return kept;
}

void screens_section(std::string& out, const Json& report, const std::vector<KeptScreen>& kept) {
    out += "<section id=\"screens\">\n<h2>Screens</h2>\n";
    if (kept.empty()) {
        out += element("p", "The run kept no screen.", "note") + "\n</section>\n";
        return;
    }
    out += "<div class=\"flipbook\">\n<div class=\"controls\">"
           "<button id=\"screen-previous\" type=\"button\">&#9664; Previous</button> "
           "<span id=\"screen-counter\"></span> "
           "<button id=\"screen-next\" type=\"button\">Next &#9654;</button> "
           "<span class=\"note\">(or the left and right arrow keys)</span></div>\n";
    for (std::size_t index = 0; index < kept.size(); ++index) {
        const Json& screen = *kept[index].screen;
        // All but the first start hidden, so the page keeps its length when the script runs
        // and a link into it lands where it points.
        out += "<figure id=\"screen-" + std::to_string(index + 1) + "\"" +
               (index == 0 ? "" : " hidden") + ">\n";
        out += element("figcaption", caption(report, kept[index], index, kept.size()));
        out += "\n<pre class=\"vga\">";
        const Json& rows = list_field(screen, "screen");
        const Json& attrs = list_field(screen, "attrs");
        for (std::size_t row = 0; row < rows.size(); ++row) {
            // Used for a row that is no string. As a named std::string it lets both arms of the
            // choices below be references, so no row is copied; an empty colour string gives 07 in
            // each cell.
            const std::string empty;
            const std::string& text =
                rows[row].is_string() ? rows[row].get_ref<const std::string&>() : empty;
            const std::string& colours = row < attrs.size() && attrs[row].is_string()
                                             ? attrs[row].get_ref<const std::string&>()
                                             : empty;
            append_row(out, text, colours);
        }
        out += "</pre>\n</figure>\n";
    }
    out += "</div>\n</section>\n";
}

} // namespace launcher::html
