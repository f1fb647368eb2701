/*
 * Boils a finished run down to one Summary and writes that as text or JSON, or reads it back from
 * JSON. The facts come from three places: the records of the programs that ran, the devices of the
 * machine, and the files the run changed in the PC folder. machine_facts copies what is needed out
 * of the machine first; summarize then works out the outcome, the board-set record, the ports and
 * the group, reading the folder as the run left it. Both writers and the reader work on the
 * Summary alone, so they need neither machine nor folder.
 */
#include "tools/kineta-pc/summary.h"

#include "platform/bus/machine.h"
#include "platform/devices/graphics_card.h"
#include "platform/devices/switcher_card.h"
#include "platform/progman/group_file.h"
#include "platform/win16/system.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace launcher {

nlohmann::json windows_report(const win16::WindowsDevice& device); // tables_windows.cpp

namespace {

using End = dos::RunOutcome::End;

// A valid board-set record holds this in its first word.
constexpr std::uint16_t record_signature = 0xC58A;
// Compared with the start of a message box's text, so the box may say more after it.
constexpr const char* completion_text = "The installation of KINETA Homespun Composer is complete.";
// Searched for within single screen rows, so it is found only when it stands unbroken on one row.
constexpr const char* cancel_question = "Are you sure you want to CANCEL installation?";
// The icon bits of a message box style. A style of 0x11 masks to 0x10, a stop box; 0x30 stays 0x30
// and is not one.
constexpr int icon_mask = 0xF0, icon_stop = 0x10;

struct OutcomeName {
    Outcome outcome;
    const char* name;
};
// Used in both directions, for writing the JSON and for reading it back. An outcome without a row
// here would be written as "ended" and come back as Ended.
constexpr OutcomeName outcome_names[] = {
    {Outcome::Completed, "completed"}, {Outcome::Cancelled, "cancelled"},
    {Outcome::NoKeys, "no-keys"},      {Outcome::RestartLoop, "restart-loop"},
    {Outcome::Failed, "failed"},       {Outcome::Interrupted, "interrupted"},
    {Outcome::Ended, "ended"},
};

// The board-set choices of setup's prompt, by pixel format and standard.
struct Choice {
    int type;
    const char* pixel;
    const char* standard;
    const char* name;
    const char* format;
};
// There is no row for square pixels with PAL. decode_record then makes up a name from the two
// parts and leaves the type and the format empty.
constexpr Choice choices[] = {
    {1, "square", "NTSC", "NTSC Square Pixels", "640 x 480"},
    {2, "ccir", "NTSC", "NTSC CCIR", "720 x 480"},
    {3, "ccir", "PAL", "PAL CCIR", "720 x 576"},
};

// The lambda takes an unsigned char because toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    // Text of blanks only must leave here, since the arithmetic below needs a first and a last
    // character.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool ends_with(const std::string& text, std::string_view tail) {
    // The size is tested first: with a tail longer than the text the unsigned subtraction would
    // wrap round.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The entry of `folder` named `name` without regard to case, as DOS matches names; links are
// not followed, so nothing outside the drive's folder is read.
std::optional<fs::path> entry_in(const fs::path& folder, const std::string& name) {
    // With an error code the iterator's constructor does not throw. A folder that is missing or is
    // no directory gives an empty range, and so nullopt.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        if (upper(entry.path().filename().string()) == upper(name) && !entry.is_symlink(error))
            return entry.path();
    return std::nullopt;
}

// The regular file of the PC folder at a DOS path, or nullopt when there is none.
std::optional<fs::path> dos_file(const fs::path& folder, const std::string& dos_path) {
    // The shortest path accepted has three characters, a drive letter, a colon and one more, as in
    // "C:\"; substr(3) below relies on that.
    if (dos_path.size() < 3 || dos_path[1] != ':') return std::nullopt;
    std::optional<fs::path> at = entry_in(folder, dos_path.substr(0, 1));
    std::istringstream parts(dos_path.substr(3));
    // For "C:\WINDOWS\SYSTEM.INI" the walk finds the entry C of the PC folder, then WINDOWS in it,
    // then SYSTEM.INI, and stops at the first name not found. A ".." is dropped, not followed, so
    // "C:\A\..\B" is looked up as "C:\A\B" and the walk does not climb out of the drive's folder.
    for (std::string part; at && std::getline(parts, part, '\\');)
        if (!part.empty() && part != "." && part != "..") at = entry_in(*at, part);
    std::error_code error;
    if (!at || !fs::is_regular_file(*at, error)) return std::nullopt;
    return at;
}

// A file of the PC folder by its DOS path, or nullopt when it cannot be read.
std::optional<std::string> read_dos_file(const fs::path& folder, const std::string& dos_path) {
    const std::optional<fs::path> at = dos_file(folder, dos_path);
    if (!at) return std::nullopt;
    // Binary mode keeps the bytes as they are, which the group files read through here need.
    std::ifstream in(*at, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The text of a framed box on the screen, from the row holding `first` to the row holding
// `last`, the frame and blanks taken off and the rows joined by one blank.
std::optional<std::string> box_text(const std::vector<std::string>& screen, std::string_view first,
                                    std::string_view last) {
    auto holds = [](const std::string& row, std::string_view what) {
        return row.find(what) != std::string::npos;
    };
    const auto from = std::find_if(screen.begin(), screen.end(),
                                   [&](const std::string& row) { return holds(row, first); });
    if (from == screen.end()) return std::nullopt;
    // The search starts at the row already found, so a box with both phrases on one row works, and
    // a `last` that stands only above `first` does not count.
    const auto to =
        std::find_if(from, screen.end(), [&](const std::string& row) { return holds(row, last); });
    if (to == screen.end()) return std::nullopt;
    std::string text;
    for (auto row = from; row <= to; ++row) {
        // A box row lies inside the screen's frame and the box's own (UTF-8, 3 bytes each).
        std::string line = trim(*row);
        // Six bytes are two frame characters. Without that minimum a lone frame character would
        // pass as both ends, and the length taken below would wrap round.
        auto framed = [&line](const char* frame) {
            return line.size() >= 6 && line.rfind(frame, 0) == 0 && ends_with(line, frame);
        };
        // Each pass takes off one pair of frames: "║ │ unable to │ ║" becomes "│ unable to │" and
        // then "unable to".
        while (framed("║") || framed("│"))
            line = trim(line.substr(3, line.size() - 6));
        // Rows with nothing but frame and blanks are left out, so they add no extra blanks to the
        // joined text.
        if (line.empty()) continue;
        if (!text.empty()) text += ' ';
        text += line;
    }
    return text;
}

bool on_screen(const std::vector<std::string>& screen, std::string_view what) {
    return std::any_of(screen.begin(), screen.end(),
                       [&](const std::string& row) { return row.find(what) != std::string::npos; });
}

bool is_windows(const std::string& program) {
    // The backslash is part of the match: "C:\WINDOWS\win.com" is Windows, a bare "WIN.COM" is
    // not.
    return ends_with(upper(program), "\\WIN.COM");
}

struct Ending {
    Outcome outcome;
    std::optional<std::string> message;
};

// How a Windows session ended, from the journal's message boxes.
Ending windows_ending(const dos::RunOutcome& last, const MachineFacts& machine) {
    // Holds the latest stop box. It counts only if no completion box turns up in the whole
    // journal, because completion returns at once, even after an earlier stop box.
    std::optional<std::string> stop;
    for (const nlohmann::json& event : machine.windows_events) {
        if (event.value("kind", "") != "message_box") continue;
        const std::string text = event.value("text", "");
        if (text.rfind(completion_text, 0) == 0) return {Outcome::Completed, std::nullopt};
        if ((event.value("style", 0) & icon_mask) == icon_stop) stop = text;
    }
    if (stop) return {Outcome::Failed, stop};
    // Neither box was shown, so all that can be told is the program's exit status.
    return {Outcome::Ended, last.program + " exited with status " + std::to_string(last.status)};
}

// What the last program waited for when the key script ran out.
std::string waiting_for(const RunRecord& last, const MachineFacts& machine) {
    // The program and the boot are always named; for Windows the box or dialog that waited is
    // added when it is known.
    std::string text =
        last.outcome.program + " waited for a key at boot " + std::to_string(last.boot);
    if (!is_windows(last.outcome.program)) return text;
    // Windows says which box waited and which button Enter would have pressed.
    if (!last.outcome.waiting.empty()) return text + ", " + last.outcome.waiting;
    // With no text from the outcome, the journal is searched from its end for the newest box or
    // dialog whose result is null, that is, one still without an answer. contains must come before
    // the indexing, because a const JSON object may not be indexed by a key it lacks.
    for (auto event = machine.windows_events.rbegin(); event != machine.windows_events.rend();
         ++event) {
        const std::string kind = event->value("kind", "");
        if ((kind == "message_box" || kind == "dialog") && event->contains("result") &&
            (*event)["result"].is_null()) {
            if (kind == "dialog") return text + ", in the dialog " + event->value("name", "");
            return text + ", in the message box \"" + event->value("text", "") + "\"";
        }
    }
    return text;
}

// The order of the tests is the order of precedence. What stopped the run as a whole comes first,
// then how the last program ended, and only for a normal exit what its screen or journal shows.
Ending ending(const RunSummary& run, const MachineFacts& machine) {
    if (run.interrupted) return {Outcome::Interrupted, std::nullopt};
    if (run.restart_loop) return {Outcome::RestartLoop, run.failure};
    // Also guards back() below, which needs at least one record.
    if (run.runs.empty()) return {Outcome::Failed, run.failure.value_or("nothing ran")};
    const RunRecord& last = run.runs.back();
    const dos::RunOutcome& outcome = last.outcome;
    switch (outcome.end) {
    case End::NoKeys: return {Outcome::NoKeys, waiting_for(last, machine)};
    case End::Error:
        // An error of the start names the program already.
        if (outcome.error.starts_with(outcome.program + ":"))
            return {Outcome::Failed, outcome.error};
        return {Outcome::Failed, outcome.program + ": " + outcome.error};
    case End::PowerCut:
        return {Outcome::Failed, "the power was cut while " + outcome.program + " ran"};
    // When the last record ends in a restart or an exec, no further program ran after it.
    // run.failure gives the reason if there is one; without it the run stopped after the first
    // program.
    case End::Restart:
    case End::Exec:
        if (run.failure) return {Outcome::Failed, run.failure};
        return {Outcome::Ended, outcome.program +
                                    " ended: " + std::string(dos::end_name(outcome.end)) +
                                    " (the run stopped after the first program)"};
    // The one case that leaves the switch, so everything below deals with a program that exited by
    // itself.
    case End::Exit: break;
    }
    if (run.failure) return {Outcome::Failed, run.failure};
    // Windows is judged by its message boxes; the tests on the text screen below are for the other
    // programs.
    if (is_windows(outcome.program)) return windows_ending(outcome, machine);
    // The question still standing on the last screen means that the program ended from it.
    if (on_screen(last.screen, cancel_question)) return {Outcome::Cancelled, std::nullopt};
    if (auto box = box_text(last.screen, "unable to", "launch WINDOWS with"))
        return {Outcome::Failed, box};
    // A question mark anywhere in an argument counts, as in "/?".
    const bool help =
        std::any_of(outcome.args.begin(), outcome.args.end(),
                    [](const std::string& a) { return a.find('?') != std::string::npos; });
    if (help) return {Outcome::Ended, outcome.program + " showed its help"};
    // setup's only other end of its own: F3 in a notice box.
    return {Outcome::Cancelled, std::nullopt};
}

// Groups the changes by the first character of the path, so "C:\AUTOEXEC.BAT" goes under "C". The
// map sorts the drives, and within a drive the files keep the order they came in. Any change other
// than "created" and "changed" is counted as deleted.
std::map<std::string, DriveChanges> drive_changes(const std::vector<FileChange>& files) {
    std::map<std::string, DriveChanges> drives;
    for (const FileChange& file : files) {
        if (file.path.empty()) continue;
        DriveChanges& drive = drives[std::string(1, file.path[0])];
        if (file.change == "created")
            drive.created.push_back(file.path);
        else if (file.change == "changed")
            drive.changed.push_back(file.path);
        else
            drive.deleted.push_back(file.path);
    }
    return drives;
}

// The first SYSTEM.INI in the list that was created or changed and can be opened decides, even
// when it declares no port; later ones are not read.
std::vector<PortFacts> ports(const std::vector<FileChange>& files, const fs::path& folder) {
    for (const FileChange& file : files) {
        if (file.change == "deleted" || !ends_with(upper(file.path), "\\SYSTEM.INI")) continue;
        // Read line by line: a SYSTEM.INI of any size costs no more memory than its longest line.
        const std::optional<fs::path> at = dos_file(folder, file.path);
        if (!at) continue;
        std::ifstream in(*at, std::ios::binary);
        if (in) return ports_in_system_ini(in);
    }
    return {};
}

// Gives the first created or changed .GRP file that read_group accepts; one that cannot be read or
// parsed is passed over for the next.
std::optional<GroupFacts> group(const std::vector<FileChange>& files, const fs::path& folder) {
    for (const FileChange& file : files) {
        if (file.change == "deleted" || !ends_with(upper(file.path), ".GRP")) continue;
        const auto bytes = read_dos_file(folder, file.path);
        if (!bytes) continue;
        const std::vector<unsigned char> data(bytes->begin(), bytes->end());
        const auto read = win16::read_group(data);
        if (!read) continue;
        // A file that was there before and has changed is reported as "updated"; deleted files
        // were skipped above.
        GroupFacts facts{
            read->name, file.path, file.change == "created" ? "created" : "updated", {}};
        for (const win16::GroupItem& item : read->items)
            facts.items.push_back(item.name);
        return facts;
    }
    return std::nullopt;
}

std::string hex(int value) {
    // Large enough for "0x", the eight digits of a 32-bit value and the closing null. 744 gives
    // "0x2E8".
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

template <class T> nlohmann::ordered_json or_null(const std::optional<T>& value) {
    // Both branches are JSON values, and a default-made one is null, so a missing value is written
    // as null.
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json();
}

template <class T>
std::optional<T> optional_of(const nlohmann::ordered_json& json, const char* key) {
    // A key that is absent and one that is null both give nullopt. A value of the wrong type makes
    // get throw, which summary_from_json turns into its own error.
    if (!json.contains(key) || json.at(key).is_null()) return std::nullopt;
    return json.at(key).get<T>();
}

} // namespace

std::string outcome_name(Outcome outcome) {
    for (const auto& [o, name] : outcome_names)
        if (o == outcome) return name;
    return "ended";
}

std::optional<Outcome> outcome_of(std::string_view name) {
    // The match is exact, case included; a name not in the table gives nullopt and leaves the
    // decision to the caller.
    for (const auto& [o, n] : outcome_names)
        if (name == n) return o;
    return std::nullopt;
}

// Copies the facts out, so the result holds no reference to the machine. A device the machine
// lacks leaves its field as it was made, which is how summarize tells that there is no switcher
// card and decode_record that the standard is unknown.
MachineFacts machine_facts(const pc::Machine& machine) {
    MachineFacts facts;
    if (const auto* card = machine.find<pc::SwitcherCard>()) {
        // Starts as zeros and takes at most 64 words, so a memory with fewer cells leaves zeros at
        // the end and one with more is cut off.
        std::array<std::uint16_t, 64> words{};
        const auto& cells = card->eeprom().cells().words();
        std::copy_n(cells.begin(), std::min(cells.size(), words.size()), words.begin());
        facts.eeprom = words;
    }
    if (const auto* card = machine.find<pc::GraphicsCard>())
        facts.pal =
            (card->kind() & pc::GraphicsCard::standard_mask) == pc::GraphicsCard::standard_pal;
    if (const auto* windows = machine.find<win16::WindowsDevice>()) {
        const nlohmann::json report = windows_report(*windows);
        // The report is const, so indexing cannot add a missing key: windows_report has to supply
        // "events".
        for (const nlohmann::json& event : report["events"])
            facts.windows_events.push_back(event);
    }
    return facts;
}

RecordFacts decode_record(const std::array<std::uint16_t, 64>& words, std::optional<bool> pal) {
    RecordFacts record;
    // The words are kept before any test, so the JSON shows them for an invalid record too.
    record.words.assign(words.begin(), words.end());
    // The sum runs over all 64 words and is kept to 16 bits; a valid record adds up to 0. With
    // 0xC58A and 0x0001 in the first two words the sum is 0xC58B, so the other words must add
    // 0x3A75 to reach 0x10000. A change to any one word breaks the sum.
    std::uint16_t sum = 0;
    for (const std::uint16_t word : words)
        sum = static_cast<std::uint16_t>(sum + word);
    // Only the low byte is the code; the high byte still counts in the sum.
    const int code = words[1] & 0xFF;
    record.valid = words[0] == record_signature && (code == 1 || code == 2) && sum == 0;
    // The standard comes from the graphics card, not from the record, so it is set even when the
    // record is invalid and stays empty without a card.
    if (pal) record.standard = *pal ? "PAL" : "NTSC";
    if (!record.valid) return record;
    // The record's code is not the type in the choices table. Code 1 with PAL is type 3, code 1
    // with NTSC is type 2, and code 2 with NTSC is type 1.
    record.pixel = code == 1 ? "ccir" : "square";
    for (const Choice& choice : choices)
        if (record.standard && *record.pixel == choice.pixel &&
            *record.standard == choice.standard) {
            record.type = choice.type;
            record.name = choice.name;
            record.pixel_format = choice.format;
        }
    // No row matched. Code 2 with PAL gives "PAL Square Pixels"; code 1 with the standard unknown
    // gives just "CCIR".
    if (!record.name) {
        const std::string pixels = code == 1 ? "CCIR" : "Square Pixels";
        record.name = record.standard ? *record.standard + " " + pixels : pixels;
    }
    return record;
}

std::vector<PortFacts> ports_in_system_ini(const std::string& text) {
    std::istringstream in(text);
    return ports_in_system_ini(in);
}

std::vector<PortFacts> ports_in_system_ini(std::istream& in) {
    std::vector<PortFacts> found;
    // True from a header until the first line that does not belong to the block. Lines outside are
    // skipped, so COM lines elsewhere in the file are not taken for ports.
    bool after_header = false;
    for (std::string line; std::getline(in, line);) {
        // getline leaves the carriage return of a DOS line end, which would make the exact
        // comparisons below fail.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "[386Enh]") {
            after_header = true;
            found.clear(); // the last header's lines are the ones the installation wrote
            continue;
        }
        if (!after_header) continue;
        // Allowed within the block, so it does not end it, but it declares no port.
        if (line == "emmexclude=c800-dfff") continue;
        int com = 0, irq = 0;
        unsigned base = 0;
        // Catches anything after the number. "COM3Base=02E8" fills two fields and is accepted;
        // "COM3Base=02E8 x" fills three and is not.
        char tail = 0;
        if (std::sscanf(line.c_str(), "COM%dBase=%x%c", &com, &base, &tail) == 2) {
            // The IRQ stays 0 until a matching Irq line follows.
            found.push_back({static_cast<int>(base), 0, com});
        } else if (std::sscanf(line.c_str(), "COM%dIrq=%d%c", &com, &irq, &tail) == 2 &&
                   !found.empty() && found.back().com == com) {
            // An Irq line counts only for the port found last: "COM3Base=02E8" and then
            // "COM3Irq=5" give base 0x2E8, IRQ 5, COM 3. One for another port ends the block like
            // any foreign line, and so does an empty line.
            found.back().irq = irq;
        } else {
            after_header = false; // the installation's block ends at the first other line
        }
    }
    return found;
}

Summary summarize(const RunSummary& run, const MachineFacts& machine, const fs::path& folder,
                  std::vector<std::pair<std::string, std::string>> outputs) {
    Summary summary;
    // The run and the machine's facts are enough for the outcome; the changed files play no part
    // in it.
    const Ending end = ending(run, machine);
    summary.outcome = end.outcome;
    summary.message = end.message;
    summary.boots = run.boots;
    std::error_code error;
    // Resolves links and accepts a path whose last parts do not exist. If it fails, the plain
    // absolute path is used instead.
    const fs::path absolute = fs::weakly_canonical(fs::absolute(folder), error);
    summary.pc_folder = (error ? fs::absolute(folder) : absolute).lexically_normal().string();
    // Drops a closing slash but leaves the root "/" whole.
    if (summary.pc_folder.size() > 1 && summary.pc_folder.back() == '/')
        summary.pc_folder.pop_back();
    summary.files = drive_changes(run.files);
    // Without EEPROM words the record stays empty, which the text shows as "none" and not as
    // "invalid".
    if (machine.eeprom) summary.record = decode_record(*machine.eeprom, machine.pal);
    // ports and group open files in the folder now, so the run's changes must be on disk before
    // this call.
    summary.ports = ports(run.files, folder);
    summary.group = group(run.files, folder);
    summary.outputs = std::move(outputs);
    return summary;
}

// Failed and Ended carry their message here. For NoKeys and RestartLoop the headline is fixed, and
// summary_text puts the message on a line of its own.
std::string summary_headline(const Summary& summary) {
    switch (summary.outcome) {
    case Outcome::Completed: return "completed";
    case Outcome::Cancelled: return "cancelled at the user's request";
    case Outcome::NoKeys: return "stopped: the key script ran out";
    case Outcome::RestartLoop: return "stopped: the PC restarted at every boot";
    case Outcome::Failed: return "failed: " + summary.message.value_or("");
    case Outcome::Interrupted: return "interrupted";
    case Outcome::Ended: return "ended: " + summary.message.value_or("");
    }
    return "ended";
}

std::string summary_text(const Summary& summary) {
    std::ostringstream out;
    out << "kineta-pc: " << summary_headline(summary) << "\n";
    // The other outcomes either have their message in the headline already or are shown without
    // one.
    if ((summary.outcome == Outcome::NoKeys || summary.outcome == Outcome::RestartLoop) &&
        summary.message)
        out << "  " << *summary.message << "\n";
    out << "  boots: " << summary.boots << "\n";
    out << "  PC folder: " << summary.pc_folder << "\n";
    if (summary.files.empty()) out << "  files: none created, changed or deleted\n";
    for (const auto& [drive, changes] : summary.files) {
        // Pointers, so the lists of paths are not copied; the array also fixes the order in which
        // the kinds are printed.
        const std::pair<const char*, const std::vector<std::string>*> kinds[] = {
            {"created", &changes.created},
            {"changed", &changes.changed},
            {"deleted", &changes.deleted}};
        for (const auto& [kind, paths] : kinds) {
            if (paths->empty()) continue;
            out << "  " << drive << ": " << kind << " " << paths->size() << ":";
            for (const std::string& path : *paths)
                out << " " << path;
            out << "\n";
        }
    }
    if (!summary.record) {
        out << "  board-set record: none (no switcher card)\n";
    } else if (!summary.record->valid) {
        out << "  board-set record: invalid\n";
    } else {
        out << "  board-set record: valid, ";
        // Type and format are missing when the choices table had no match; the line then gives the
        // name alone.
        if (summary.record->type) out << "type " << *summary.record->type << " ";
        out << summary.record->name.value_or("");
        if (summary.record->pixel_format) out << " (" << *summary.record->pixel_format << ")";
        out << "\n";
    }
    if (summary.ports.empty()) out << "  deck-control ports: none declared\n";
    // COM 3 at base 744 with IRQ 5 prints as "COM3 at 0x2E8, IRQ 5".
    for (const PortFacts& port : summary.ports)
        out << "  deck-control port: COM" << port.com << " at " << hex(port.base) << ", IRQ "
            << port.irq << "\n";
    if (summary.group)
        out << "  Program Manager group: \"" << summary.group->name << "\" "
            << summary.group->action << " in " << summary.group->file << " ("
            << summary.group->items.size() << " items)\n";
    else
        out << "  Program Manager group: none made or updated\n";
    for (const auto& [kind, path] : summary.outputs)
        out << "  " << kind << ": " << path << "\n";
    return out.str();
}

// The ordered JSON type keeps the keys in the order they are set here. summary_from_json reads
// these keys back with at, which throws on a missing one, so a key renamed or dropped here must
// change there as well.
nlohmann::ordered_json summary_json(const Summary& summary) {
    nlohmann::ordered_json json;
    json["outcome"] = outcome_name(summary.outcome);
    // For people reading the report; summary_from_json does not read it, since it follows from the
    // outcome and the message.
    json["text"] = summary_headline(summary);
    json["message"] = or_null(summary.message);
    json["boots"] = summary.boots;
    json["pc_folder"] = summary.pc_folder;
    // Set before the loop, so that a run without changes writes an empty object and the key is
    // still there for the reader. The ports and outputs below are set up the same way.
    json["files"] = nlohmann::ordered_json::object();
    for (const auto& [drive, changes] : summary.files)
        json["files"][drive] = {{"created", changes.created},
                                {"changed", changes.changed},
                                {"deleted", changes.deleted}};
    if (summary.record) {
        const RecordFacts& r = *summary.record;
        json["record"] = {{"valid", r.valid},
                          {"pixel", or_null(r.pixel)},
                          {"standard", or_null(r.standard)},
                          {"type", or_null(r.type)},
                          {"name", or_null(r.name)},
                          {"pixel_format", or_null(r.pixel_format)},
                          {"words", r.words}};
    } else {
        // Written as null and not left out, because the reader asks for the key and takes null to
        // mean no record.
        json["record"] = nullptr;
    }
    json["ports"] = nlohmann::ordered_json::array();
    for (const PortFacts& port : summary.ports)
        json["ports"].push_back({{"base", port.base}, {"irq", port.irq}, {"com", port.com}});
    if (summary.group)
        json["group"] = {{"name", summary.group->name},
                         {"file", summary.group->file},
                         {"action", summary.group->action},
                         {"items", summary.group->items}};
    else
        json["group"] = nullptr;
    // The kind is the key, so kinds must differ: a second path of the same kind would replace the
    // first.
    json["outputs"] = nlohmann::ordered_json::object();
    for (const auto& [kind, path] : summary.outputs)
        json["outputs"][kind] = path;
    return json;
}

Summary summary_from_json(const nlohmann::ordered_json& json) {
    try {
        Summary summary;
        const auto outcome = outcome_of(json.at("outcome").get<std::string>());
        // This is no JSON exception, so the handler below lets it through with its own text.
        if (!outcome) throw std::runtime_error("unknown outcome " + json.at("outcome").dump());
        summary.outcome = *outcome;
        summary.message = optional_of<std::string>(json, "message");
        summary.boots = json.at("boots").get<int>();
        summary.pc_folder = json.at("pc_folder").get<std::string>();
        for (const auto& [drive, changes] : json.at("files").items())
            summary.files[drive] = {changes.at("created").get<std::vector<std::string>>(),
                                    changes.at("changed").get<std::vector<std::string>>(),
                                    changes.at("deleted").get<std::vector<std::string>>()};
        if (const auto& r = json.at("record"); !r.is_null()) {
            RecordFacts record;
            // Taken as written; the signature and the sum are not worked out again from the words.
            record.valid = r.at("valid").get<bool>();
            record.pixel = optional_of<std::string>(r, "pixel");
            record.standard = optional_of<std::string>(r, "standard");
            record.type = optional_of<int>(r, "type");
            record.name = optional_of<std::string>(r, "name");
            record.pixel_format = optional_of<std::string>(r, "pixel_format");
            record.words = r.at("words").get<std::vector<std::uint16_t>>();
            summary.record = record;
        }
        for (const auto& port : json.at("ports"))
            summary.ports.push_back(
                {port.at("base").get<int>(), port.at("irq").get<int>(), port.at("com").get<int>()});
        if (const auto& g = json.at("group"); !g.is_null())
            summary.group = GroupFacts{
                g.at("name").get<std::string>(), g.at("file").get<std::string>(),
                g.at("action").get<std::string>(), g.at("items").get<std::vector<std::string>>()};
        // The order of the file is kept, so text made from the summary read back lists the outputs
        // as they were written.
        for (const auto& [kind, path] : json.at("outputs").items())
            summary.outputs.emplace_back(kind, path.get<std::string>());
        return summary;
    } catch (const nlohmann::json::exception& bad) {
        // Missing keys and wrong types end up here, so for a bad summary the caller has one kind
        // of error to handle, std::runtime_error.
        throw std::runtime_error(std::string("not a run summary: ") + bad.what());
    }
}

} // namespace launcher
