// A case's own PC folder: a copy of its base with the case's machine file and its changes to
// the disks. A template is made into a PC folder once per sweep and copied from there, so
// that preparing a case costs a copy, whatever the template holds.
#pragma once
#include "tools/kineta-pc/sweep_plan.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace launcher {

class CaseCopies {
  public:
    // Makes the templates the cases start from into PC folders inside `folder`.
    CaseCopies(const std::vector<SweepCase>& cases, const std::filesystem::path& folder);

    // Makes `pc` (missing) the case's PC folder; throws std::runtime_error (or a filesystem
    // error) when it cannot. Safe to call from several threads for different folders.
    void make(const SweepCase& c, const std::filesystem::path& pc) const;

  private:
    std::map<std::string, std::filesystem::path> templates_;
};

} // namespace launcher
