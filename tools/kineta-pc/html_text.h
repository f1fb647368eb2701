// Small pieces of the HTML report: escaping, for every text that comes from the PC folder
// (file names, screen characters, console output, dialog texts), and tolerant reading of the
// report's fields, so that a report without some part still gives a page.
#pragma once
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace launcher::html {

using Json = nlohmann::ordered_json;

// `text` with & < > " ' as character references: safe in element content and attributes.
std::string escape(std::string_view text);

// <tag class="cls">escaped text</tag>; no class attribute when `cls` is empty.
std::string element(std::string_view tag, std::string_view text, std::string_view cls = {});

// A field as text ("" when missing or not a string) or as a number (`otherwise` when missing).
std::string text_field(const Json& object, const char* key);
long long number_field(const Json& object, const char* key, long long otherwise = 0);
// A field that is an array or an object, or an empty array when it is missing.
const Json& list_field(const Json& object, const char* key);

// Four upper-case hex digits: "C58A".
std::string hex4(unsigned value);

} // namespace launcher::html
