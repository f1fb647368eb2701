// A case's own PC folder: a copy of its base with the case's machine file and its changes to
// the disks. A template is made into a PC folder once per sweep, by the first case that
// needs it, and copied from there, so that preparing a case costs a copy.
#pragma once
#include "tools/kineta-pc/sweep_plan.h"

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace launcher {

class CaseCopies {
  public:
    // The templates the cases start from are made into PC folders inside `folder`.
    CaseCopies(const std::vector<SweepCase>& cases, const std::filesystem::path& folder);

    // Makes `pc` (missing) the case's PC folder; throws std::runtime_error (or a filesystem
    // error) when it cannot. Safe to call from several threads for different folders.
    void make(const SweepCase& c, const std::filesystem::path& pc) const;

  private:
    struct Made {
        std::filesystem::path folder;
        std::once_flag once;
    };
    // Made in parallel, one template each; the map itself never changes after construction.
    std::map<std::string, std::unique_ptr<Made>> templates_;
};

} // namespace launcher
