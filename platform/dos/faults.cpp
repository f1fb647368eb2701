/*
 * Plans are kept as absolute counts, so a request made relative to now stays put as operations go
 * by. The planners append to plans_; count() raises both counters and then has planned() look for
 * a plan whose number has come up, which is removed as it fires.
 */
#include "platform/dos/faults.h"

#include "platform/dos/errors.h"

namespace dos {

int dos_error_code(FaultError error) {
    switch (error) {
    case FaultError::NotFound: return errors::file_not_found;
    case FaultError::WriteProtected: return errors::write_protected;
    case FaultError::IoError: return errors::general_failure;
    case FaultError::DiskFull: return errors::disk_full;
    }
    return errors::general_failure;
}

void Faults::fail_at(std::uint64_t n, FaultError error) {
    if (n > 0) plans_.push_back({std::nullopt, count_ + n, error});
}

void Faults::fail_at(Operation kind, std::uint64_t n, FaultError error) {
    if (n > 0) plans_.push_back({kind, by_kind_[static_cast<int>(kind)] + n, error});
}

void Faults::power_cut_at(std::uint64_t n) {
    if (n > 0) plans_.push_back({std::nullopt, count_ + n, std::nullopt});
}

std::optional<FaultError> Faults::planned(Operation kind) {
    const std::uint64_t of_kind = by_kind_[static_cast<int>(kind)];
    for (auto it = plans_.begin(); it != plans_.end(); ++it) {
        if (it->kind && *it->kind != kind) continue;
        // With count_ at 7, fail_at(2, ...) stores 9 and matches the second operation from then.
        if ((it->kind ? of_kind : count_) != it->at) continue;
        // Copied because the erase ends the iterator's life, and erased before the throw so a cut
        // fires once.
        const Plan plan = *it;
        plans_.erase(it);
        if (!plan.error) throw PowerCut{count_};
        return plan.error;
    }
    return std::nullopt;
}

} // namespace dos
