// `kineta-pc run --fault KIND@N`: the Nth file operation of the run, counted across its boots
// (platform/dos/faults.h says which calls count), fails as KIND says or the power goes there.
#pragma once
#include "platform/dos/faults.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace launcher {

struct FaultPlan {
    std::optional<dos::FaultError> error; // nullopt: a power cut
    std::uint64_t at = 1;
    std::uint64_t from = 0; // the DOS's count when it was planned (plan_fault)
};

// "power-cut@800", "disk-full@3"; nullopt when `text` is no such plan.
std::optional<FaultPlan> parse_fault(std::string_view text);
// "power-cut", "not-found", "write-protected", "io-error", "disk-full".
std::string fault_kind_name(const std::optional<dos::FaultError>& error);

// Plans the fault: the plan's Nth operation from now.
void plan_fault(dos::Faults& faults, FaultPlan& plan);

// The report's `fault` object: the plan, the file operations the run made, and the operation
// it struck (program, call, DOS path), when it did.
nlohmann::ordered_json fault_json(const FaultPlan& plan, const dos::Faults& faults);

// One line for a reader: what the fault struck, or that the run never reached it.
std::string fault_text(const FaultPlan& plan, const dos::Faults& faults);

} // namespace launcher
