// The HTML report of a run (`kineta-pc run --html F.html`): one page made from the report
// JSON that needs nothing beside it, no network, no script or font from elsewhere.
#pragma once
#include <nlohmann/json.hpp>

#include <string>

namespace launcher {

std::string html_page(const nlohmann::ordered_json& report);

} // namespace launcher
