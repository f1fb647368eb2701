// The board-set record of the switcher card's EEPROM: what it says, beside its 64 words in
// rows of eight, the signature (word 0), pixel format (word 1) and checksum (word 63) marked.
#include "tools/kineta-pc/html_sections.h"

#include <cstdint>
#include <vector>

namespace launcher::html {

namespace {

constexpr std::size_t record_words = 64;
constexpr unsigned record_signature = 0xC58A;

struct Fact {
    std::string name, value, id;
};

// What the record holds, read the way setup reads it: the signature, the pixel format in the
// low byte of word 1, and the 16-bit sum of all words, which is 0 for a valid record.
std::vector<Fact> decode(const std::vector<unsigned>& words) {
    const bool signed_ok = words[0] == record_signature;
    const unsigned format = words[1] & 0xFF;
    const char* format_name = format == 1   ? "CCIR (720 pixels a line)"
                              : format == 2 ? "square pixels (640 pixels a line)"
                                            : "none (an unknown code)";
    std::uint16_t sum = 0;
    for (const unsigned word : words)
        sum = static_cast<std::uint16_t>(sum + word);
    const bool valid = signed_ok && (format == 1 || format == 2) && sum == 0;
    return {
        {"Valid", valid ? "yes" : "no", "record-valid"},
        {"Signature", hex4(words[0]) + (signed_ok ? " (right)" : " (wrong: not C58A)"),
         "record-signature"},
        {"Pixel format", format_name, "record-pixel-format"},
        {"Sum of the words", hex4(sum) + (sum == 0 ? " (right)" : " (wrong: not 0000)"),
         "record-sum"},
    };
}

// What the report's summary adds: the board-set choice the record makes with the graphics
// card's video standard, which the words alone do not tell.
void add_summary_facts(std::vector<Fact>& facts, const Json& record) {
    if (const std::string standard = text_field(record, "standard"); !standard.empty())
        facts.push_back(
            {"Video standard", standard + " (from the graphics card)", "record-standard"});
    if (const long long type = number_field(record, "type", -1); type >= 0)
        facts.push_back({"Board-set type", std::to_string(type), "record-type"});
    if (const std::string name = text_field(record, "name"); !name.empty())
        facts.push_back({"Board set", name, "record-name"});
    if (const std::string size = text_field(record, "pixel_format"); !size.empty())
        facts.push_back({"Picture", size, "record-picture"});
}

std::vector<unsigned> words_of(const Json& list) {
    std::vector<unsigned> words;
    for (const Json& word : list)
        if (word.is_number_unsigned() || word.is_number_integer())
            words.push_back(word.get<unsigned>() & 0xFFFF);
    return words;
}

const char* word_name(std::size_t index) {
    switch (index) {
    case 0: return "signature";
    case 1: return "pixel format";
    case record_words - 1: return "checksum";
    default: return nullptr;
    }
}

} // namespace

void record_section(std::string& out, const Json& report) {
    out += "<section id=\"record\">\n<h2>Board-set record</h2>\n";
    const Json& record = list_field(list_field(report, "summary"), "record");
    std::vector<unsigned> words = words_of(list_field(record, "words"));
    if (words.empty()) words = words_of(list_field(report, "eeprom"));
    if (words.size() != record_words) {
        out += element("p", "The PC has no switcher card, so there is no record.", "note");
        out += "\n</section>\n";
        return;
    }
    std::vector<Fact> facts = decode(words);
    if (record.is_object()) add_summary_facts(facts, record);
    out += "<table class=\"facts\" id=\"record-facts\">\n";
    for (const Fact& fact : facts)
        out += "<tr><th>" + escape(fact.name) + "</th><td id=\"" + fact.id + "\">" +
               escape(fact.value) + "</td></tr>\n";
    out += "</table>\n<p>The 64 words of the EEPROM, in hex, eight a row:</p>\n"
           "<table class=\"words\" id=\"record-words\">\n<tr><th></th>";
    for (int column = 0; column < 8; ++column)
        out += "<th>+" + std::to_string(column) + "</th>";
    out += "</tr>\n";
    for (std::size_t row = 0; row < record_words / 8; ++row) {
        out += "<tr><th>" + std::to_string(row * 8) + "</th>";
        for (std::size_t column = 0; column < 8; ++column) {
            const std::size_t index = row * 8 + column;
            const char* name = word_name(index);
            out += name ? "<td class=\"named\" title=\"word " + std::to_string(index) + ": " +
                              name + "\">"
                        : std::string("<td>");
            out += hex4(words[index]) + "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n</section>\n";
}

} // namespace launcher::html
