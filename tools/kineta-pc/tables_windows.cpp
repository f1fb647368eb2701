// [windows]: the Windows 3.1 of the PC (docs/windows.md): the version GetVersion reports,
// whether Program Manager runs and refuses DDE commands, the switcher card's installable
// driver, the screen. The table also gives the report its Windows part: the script function
// calls with their tables, DDE commands, message boxes, dialogs and module loads.
#include "platform/win16/system.h"
#include "tools/kineta-pc/machine_file.h"

#include <type_traits>

namespace launcher {

namespace {

// Both lists start as arrays, so an empty one is written as [] and not as null. A single number
// 1000 with value 7 gives {"strings": [], "numbers": [{"id": 1000, "value": 7}]}.
nlohmann::json tables_json(const win16::VariableTables& t) {
    nlohmann::json strings = nlohmann::json::array(), numbers = nlohmann::json::array();
    for (const auto& s : t.strings)
        strings.push_back({{"id", s.id}, {"text", s.text}});
    for (const auto& n : t.numbers)
        numbers.push_back({{"id", n.id}, {"value", n.value}});
    return {{"strings", strings}, {"numbers", numbers}};
}

// Turns one journal entry into an object whose "kind" tells the reader which other keys to expect.
// A message box or dialog that was not answered gets a null result, which keeps it apart from one
// answered with 0.
nlohmann::json event_json(const win16::Event& event) {
    // The lambda needs its explicit return type: the branches return braced lists, from which no
    // type could be deduced.
    return std::visit(
        [](const auto& e) -> nlohmann::json {
            using T = std::decay_t<decltype(e)>;
            // Only the branch for the actual type is compiled, so each may use fields the other
            // events lack. The last else takes whatever remains, so a new event type needs its own
            // branch before it.
            if constexpr (std::is_same_v<T, win16::ScriptCallEvent>)
                return {{"kind", "script"},
                        {"module", e.module},
                        {"function", e.function},
                        {"before", tables_json(e.before)},
                        {"after", tables_json(e.after)},
                        {"result", e.result}};
            else if constexpr (std::is_same_v<T, win16::DdeEvent>)
                return {{"kind", "dde"},
                        {"command", e.command},
                        {"ack", e.positive ? "positive" : "negative"}};
            else if constexpr (std::is_same_v<T, win16::MessageBoxEvent>)
                return {{"kind", "message_box"},
                        {"caption", e.caption},
                        {"text", e.text},
                        {"style", e.style},
                        {"result", e.answered ? nlohmann::json(e.result) : nlohmann::json()}};
            else if constexpr (std::is_same_v<T, win16::DialogEvent>)
                return {{"kind", "dialog"},
                        {"module", e.module},
                        {"name", e.name},
                        {"result", e.answered ? nlohmann::json(e.result) : nlohmann::json()}};
            else
                return {{"kind", "module"},
                        {"name", e.name},
                        {"path", e.path},
                        {"loaded", e.loaded},
                        {"error", e.error}};
        },
        event);
}

} // namespace

// Events keep the journal's order, and an empty journal still gives an empty array.
nlohmann::json windows_report(const win16::WindowsDevice& device) {
    nlohmann::json events = nlohmann::json::array();
    for (const auto& e : device.journal)
        events.push_back(event_json(e));
    // The inner braces hold two numbers and so become an array, such as [3, 10], while the outer
    // pairs begin with strings and become an object.
    return {{"version", {device.settings.version_major, device.settings.version_minor}},
            {"events", events}};
}

// Works in two stages: the values are read and checked here, where a refusal can still point into
// the text, and the returned builder later adds the device to the machine.
Builder read_windows_table(Table& table) {
    win16::Settings s;
    // Without the key the default version stays. The length is checked before the indexing, which
    // relies on fail not returning: [3] would have no second element.
    if (auto version = table.integers("version", 0, 255)) {
        if (version->size() != 2) table.fail("version", "must be [major, minor]");
        s.version_major = static_cast<int>((*version)[0]);
        s.version_minor = static_cast<int>((*version)[1]);
    }
    // The current setting is passed as the fallback, so a missing key leaves it unchanged.
    s.program_manager = table.boolean("program_manager", s.program_manager);
    s.refuse_dde = table.boolean("refuse_dde", s.refuse_dde);
    // There are three outcomes: no key keeps the default, "absent" empties the optional, and a
    // number is stored as the driver's answer. Any other string is refused.
    if (const toml::node* driver = table.node("switcher_driver")) {
        if (driver->is_string()) {
            if (driver->as_string()->get() != "absent")
                table.fail("switcher_driver",
                           "must be a number (the answer to query-configure) or \"absent\"");
            s.switcher_driver.reset();
        } else {
            // The bounds passed here are those of the 32-bit type, so the cast cannot lose digits.
            s.switcher_driver = static_cast<std::int32_t>(
                table.integer_of(*driver, "switcher_driver", INT32_MIN, INT32_MAX));
        }
    }
    s.switcher_close_fails = table.boolean("switcher_close_fails", s.switcher_close_fails);
    // Width and height share one pair of bounds, 320 to 4096.
    if (auto screen = table.integers("screen", 320, 4096)) {
        if (screen->size() != 2) table.fail("screen", "must be [width, height]");
        s.screen_width = static_cast<int>((*screen)[0]);
        s.screen_height = static_cast<int>((*screen)[1]);
    }
    // The settings are captured by copy because the builder runs after this function has returned.
    return [s](MachineContext& context) {
        auto& device = context.machine().add<win16::WindowsDevice>();
        device.settings = s;
        // The device is captured by reference, so the report shows the journal as it stands when
        // the report is filled, not when the machine was built. The device must therefore outlive
        // the context's use of this callback.
        context.add_report_field("windows", [&device] { return windows_report(device); });
    };
}

} // namespace launcher
