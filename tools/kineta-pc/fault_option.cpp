/*
 * Turns the text KIND@N into a FaultPlan, hands the plan to the DOS's fault counter and reports
 * what came of it. The order is parse_fault, then plan_fault before the run, then fault_json or
 * fault_text after it. plan_fault notes the operation count at that moment in the plan, and both
 * reports subtract it. One name table serves parsing and printing.
 */
#include "tools/kineta-pc/fault_option.h"

#include <charconv>

namespace launcher {

namespace {

using dos::FaultError;

struct KindName {
    const char* name;
    std::optional<FaultError> error;
};
// An empty error stands for the power cut, so the lookup by error finds that name too.
const KindName kinds[] = {
    {"power-cut", std::nullopt},
    {"not-found", FaultError::NotFound},
    {"write-protected", FaultError::WriteProtected},
    {"io-error", FaultError::IoError},
    {"disk-full", FaultError::DiskFull},
};

} // namespace

std::optional<FaultPlan> parse_fault(std::string_view text) {
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos) return std::nullopt;
    const std::string_view kind = text.substr(0, at);
    const std::string_view number = text.substr(at + 1);
    FaultPlan plan;
    // For "disk-full@3" the kind is "disk-full" and the number "3". Text such as "3x" stops short
    // of the end, "-3" does not parse as unsigned, and a number too large for 64 bits sets the
    // error; each is refused, as is 0, because counting starts at 1.
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), plan.at);
    if (number.empty() || error != std::errc{} || end != number.data() + number.size() ||
        plan.at == 0)
        return std::nullopt;
    for (const KindName& k : kinds)
        if (kind == k.name) {
            plan.error = k.error;
            return plan;
        }
    return std::nullopt;
}

std::string fault_kind_name(const std::optional<FaultError>& error) {
    for (const KindName& k : kinds)
        if (k.error == error) return k.name;
    // Reached only for an error that the table does not list.
    return "io-error";
}

void plan_fault(dos::Faults& faults, FaultPlan& plan) {
    plan.from = faults.operations();
    if (plan.error)
        faults.fail_at(plan.at, *plan.error);
    else
        faults.power_cut_at(plan.at);
}

nlohmann::ordered_json fault_json(const FaultPlan& plan, const dos::Faults& faults) {
    nlohmann::ordered_json out;
    out["kind"] = fault_kind_name(plan.error);
    out["at"] = plan.at;
    // With 120 operations at planning and 150 now, the run made 30.
    out["operations"] = faults.operations() - plan.from;
    const bool struck = !faults.struck().empty();
    out["struck"] = struck;
    // Without a hit the report ends here, so the keys below are present only when the fault
    // struck.
    if (!struck) return out;
    const dos::StruckOperation& hit = faults.struck().front();
    // null: a call made outside any program (none does so in a run today).
    out["program"] =
        hit.program.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(hit.program);
    out["call"] = hit.call;
    out["path"] = hit.path;
    if (!hit.to.empty()) out["to"] = hit.to;
    if (hit.error) out["error"] = dos::dos_error_code(*hit.error);
    return out;
}

std::string fault_text(const FaultPlan& plan, const dos::Faults& faults) {
    const std::string what = fault_kind_name(plan.error) + "@" + std::to_string(plan.at);
    if (faults.struck().empty())
        return "fault " + what + " never struck: the run made " +
               std::to_string(faults.operations() - plan.from) + " file operations";
    const dos::StruckOperation& hit = faults.struck().front();
    std::string text = "fault " + what + " struck " + hit.call;
    if (!hit.path.empty()) text += " " + hit.path;
    if (!hit.to.empty()) text += " to " + hit.to;
    if (!hit.program.empty()) text += " in " + hit.program;
    return text;
}

} // namespace launcher
