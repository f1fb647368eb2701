// The report of a run (JSON, docs/report.md): the machine, the boots, the virtual time and,
// for every program that ran, how it ended, what it wrote and the screen it left; then the
// fields the devices add (the switcher card's EEPROM).
#pragma once
#include "platform/dos/system.h"
#include "tools/kineta-pc/disk_changes.h"
#include "tools/kineta-pc/screen_history.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace launcher {

class MachineContext;

struct RunRecord {
    dos::RunOutcome outcome;
    int boot = 1;                    // which boot of the run it ran in
    std::vector<std::string> screen; // 25 rows of 80 characters, UTF-8
    std::vector<std::string> attrs;  // 25 rows of 160 hex digits
    std::vector<FileChange> files;   // what the program did to the virtual disks
    std::vector<KeptScreen> screens; // every screen it showed, in order
};

struct RunSummary {
    std::string machine;
    int boots = 0;
    unsigned long long virtual_ns = 0;
    std::vector<RunRecord> runs;
    std::vector<std::string> boot_messages; // what each boot skipped, "boot 1: ..."
    std::vector<FileChange> files;          // what the whole run did to the virtual disks
    std::optional<std::string> failure;     // why the run failed outside a program, when it did
    bool restart_loop = false;              // the PC restarted at every boot allowed
    bool interrupted = false;               // Ctrl+C (or SIGINT) ended the run
    std::optional<std::string> nvram_error; // why the cards' memory was not saved at the end
};

// Fields in the order a reader looks for them.
nlohmann::ordered_json run_json(const RunRecord& record);
nlohmann::ordered_json report_json(const RunSummary& summary, const MachineContext* context);
// One kept screen as a run's "screens" gives it.
nlohmann::ordered_json screen_json(const KeptScreen& kept);
// Writes `report`, made by report_json from `screens_of` with every run's screens left out, to
// `out` as the whole report's dump(2) would give it, making each screen's text only as it is
// written: a long run's screens are never all held in memory as a tree or as text.
void write_report(std::ostream& out, const nlohmann::ordered_json& report,
                  const RunSummary& screens_of);

// The screen file: the rows, each ended by "\n".
std::string screen_file_text(const std::vector<std::string>& screen);

} // namespace launcher
