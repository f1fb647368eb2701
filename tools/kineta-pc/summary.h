// The run summary: how the installation ended and what it left, in a few facts a person
// reads at the end of a run (standard error) and a program reads from the report
// (`summary`, docs/report.md). Built once the run is over, from the run's records, the
// machine's cards and Windows journal, and the files the installation wrote.
#pragma once
#include "tools/kineta-pc/report.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pc {
class Machine;
}

namespace launcher {

enum class Outcome {
    Completed,   // the Windows side said the installation is complete
    Cancelled,   // the user ended setup (F3, then Y; or F3 in a notice box)
    NoKeys,      // the key script ran out while a program waited for a key
    RestartLoop, // the PC restarted at every boot the launcher allows
    Failed,      // a program failed, could not start, or said why it stopped
    Interrupted, // the user stopped the run (Ctrl+C)
    Ended,       // a program ended in none of these ways (setup's help, --once)
};

// "completed", "cancelled", "no-keys", "restart-loop", "failed", "interrupted", "ended".
std::string outcome_name(Outcome outcome);
std::optional<Outcome> outcome_of(std::string_view name);

struct DriveChanges {
    std::vector<std::string> created, changed, deleted; // DOS paths, in path order
    bool operator==(const DriveChanges&) const = default;
};

// The board-set record in the switcher card's EEPROM, decoded as setup reads it. The record
// holds only the pixel format; the video standard of a board-set type comes from the
// graphics card.
struct RecordFacts {
    bool valid = false;
    std::optional<std::string> pixel;        // "ccir" or "square" (valid records only)
    std::optional<std::string> standard;     // "NTSC" or "PAL": the graphics card's; none without
    std::optional<int> type;                 // the board-set choice 1-3 these make, if one does
    std::optional<std::string> name;         // "PAL CCIR", or what the facts give ("CCIR")
    std::optional<std::string> pixel_format; // "720 x 576"
    std::vector<std::uint16_t> words;        // the 64 words
    bool operator==(const RecordFacts&) const = default;
};

// One deck-control port as the installation declared it to Windows.
struct PortFacts {
    int base = 0;
    int irq = 0;
    int com = 0;
    bool operator==(const PortFacts&) const = default;
};

struct GroupFacts {
    std::string name;
    std::string file;   // DOS path of the group file
    std::string action; // "created" or "updated"
    std::vector<std::string> items;
    bool operator==(const GroupFacts&) const = default;
};

struct Summary {
    Outcome outcome = Outcome::Ended;
    std::optional<std::string> message; // why it failed, what waited for a key, how it ended
    int boots = 0;
    std::string pc_folder;                     // absolute
    std::map<std::string, DriveChanges> files; // "C" → changes; drives that had one
    std::optional<RecordFacts> record;         // none without a switcher card
    std::vector<PortFacts> ports;
    std::optional<GroupFacts> group;
    std::vector<std::pair<std::string, std::string>> outputs; // "report" → absolute path
    bool operator==(const Summary&) const = default;
};

// What the run's machine holds at the end: the switcher card's EEPROM, the graphics card's
// video standard, the Windows journal.
struct MachineFacts {
    std::optional<std::array<std::uint16_t, 64>> eeprom;
    std::optional<bool> pal;                    // none without a graphics card
    std::vector<nlohmann::json> windows_events; // as the report's windows.events
};
MachineFacts machine_facts(const pc::Machine& machine);

// The board-set record's facts, as setup would read the words.
RecordFacts decode_record(const std::array<std::uint16_t, 64>& words, std::optional<bool> pal);
// The ports the installation declared after the [386Enh] header of a SYSTEM.INI.
std::vector<PortFacts> ports_in_system_ini(const std::string& text);
std::vector<PortFacts> ports_in_system_ini(std::istream& in);

// The facts of a finished run. `folder` is the PC folder (its files are read: SYSTEM.INI,
// the group file); `outputs` the files the run wrote, by kind.
Summary summarize(const RunSummary& run, const MachineFacts& machine,
                  const std::filesystem::path& folder,
                  std::vector<std::pair<std::string, std::string>> outputs);

// The first line: "completed", "failed: <message>", ...
std::string summary_headline(const Summary& summary);
// The whole text for standard error, every line ended by "\n".
std::string summary_text(const Summary& summary);

nlohmann::ordered_json summary_json(const Summary& summary);
// Throws std::runtime_error naming the field that is missing or wrong.
Summary summary_from_json(const nlohmann::ordered_json& json);

} // namespace launcher
