// [jexmain]: the maker's board DLL JEXMAIN and its virtual device (docs/nvreset.md): driver
// calls made to fail on purpose (the carry set without reaching the driver), so a caller's
// failure paths can be run, and the journal of JEXMAIN's use in the report.
#include "platform/vjexd/virtual_device.h"
#include "tools/kineta-pc/machine_file.h"

#include <optional>

namespace launcher {

namespace {

std::optional<std::uint8_t> word_address(Table& table, std::string_view key) {
    const auto value = table.integer(key, 0, 63);
    if (!value) return std::nullopt;
    return static_cast<std::uint8_t>(*value);
}

nlohmann::json journal(const vjexd::BoardAccess& access) {
    nlohmann::json calls = nlohmann::json::array();
    for (const vjexd::CallRecord& call : access.calls) {
        nlohmann::json one = {
            {"ax", call.in.x.ax}, {"bx", call.in.x.bx}, {"carry", call.out.x.cflag != 0}};
        if (call.injected) one["injected"] = true;
        calls.push_back(std::move(one));
    }
    return {{"opens", access.opens}, {"closes", access.closes}, {"calls", std::move(calls)}};
}

} // namespace

Builder read_jexmain_table(Table& table) {
    vjexd::Faults faults;
    faults.fail_read_at = word_address(table, "fail_read_at");
    faults.fail_write_at = word_address(table, "fail_write_at");
    return [faults](MachineContext& context) {
        vjexd::BoardAccess& access = vjexd::board_access(context.machine());
        access.faults = faults;
        context.add_report_field("jexmain", [&access] { return journal(access); });
    };
}

} // namespace launcher
