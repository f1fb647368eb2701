/*
 * Turns text and report fields into pieces of the page without failing on a report that lacks
 * something. `element` sends its text through `escape` but writes tag and class as given, and the
 * field readers fall back to a default when the value is no object, lacks the key or holds another
 * type.
 */
#include "tools/kineta-pc/html_text.h"

#include <cstdio>

namespace launcher::html {

std::string escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string element(std::string_view tag, std::string_view text, std::string_view cls) {
    std::string out = "<" + std::string(tag);
    if (!cls.empty()) out += " class=\"" + std::string(cls) + "\"";
    return out + ">" + escape(text) + "</" + std::string(tag) + ">";
}

std::string text_field(const Json& object, const char* key) {
    if (!object.is_object()) return {};
    const auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

long long number_field(const Json& object, const char* key, long long otherwise) {
    if (!object.is_object()) return otherwise;
    const auto found = object.find(key);
    // A fraction is cut toward zero, so 2.7 reads as 2; a boolean is not a number and gives
    // `otherwise`.
    return found != object.end() && found->is_number() ? found->get<long long>() : otherwise;
}

const Json& list_field(const Json& object, const char* key) {
    // One static array serves every miss, so the returned reference stays valid; otherwise it
    // points into `object`, which must outlive it.
    static const Json empty = Json::array();
    if (!object.is_object()) return empty;
    const auto found = object.find(key);
    return found != object.end() && (found->is_array() || found->is_object()) ? *found : empty;
}

std::string hex4(unsigned value) {
    char digits[8];
    // The mask keeps the low 16 bits: 0x1C58A prints as C58A, so four digits and the terminator
    // always fit.
    std::snprintf(digits, sizeof digits, "%04X", value & 0xFFFFu);
    return digits;
}

} // namespace launcher::html
