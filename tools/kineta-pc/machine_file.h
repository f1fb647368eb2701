// The machine file (machine.toml) of a PC folder: the virtual PC's hardware, one table per
// device or service. Each table has a handler that reads its keys and gives back a builder;
// the whole file is read before anything is built, and a key that no handler took is
// refused with the file, line and column where it stands.
#pragma once
#include "platform/dos/system.h"

#include <nlohmann/json.hpp>
#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pc {
class Machine;
}

namespace launcher {

// Bad outside input at a place in a file; what() is "file:line:column: message".
class MachineFileError : public std::runtime_error {
  public:
    MachineFileError(std::string file, int line, int column, std::string message);
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    int column() const { return column_; }
    const std::string& message() const { return message_; }

  private:
    std::string file_;
    int line_;
    int column_;
    std::string message_;
};

// What a builder may reach while it builds its device, and the hooks through which a device
// takes part in the run: at every boot, when non-volatile state is saved, in the report.
class MachineContext {
  public:
    MachineContext(pc::Machine& machine, std::filesystem::path folder, dos::System* dos = nullptr);

    pc::Machine& machine() { return machine_; }
    // The DOS of the run; nullptr in tests that build devices without one.
    dos::System* dos() { return dos_; }
    void set_dos(dos::System* dos) { dos_ = dos; }
    // What the [dos] table asks of the DOS; the run applies it once every table is built.
    dos::Settings& dos_settings() { return dos_settings_; }
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path nvram() const { return folder_ / "nvram"; }

    // Runs after every boot of the PC (the first one too), once the devices are reset.
    void on_boot(std::function<void()> hook) { boot_hooks_.push_back(std::move(hook)); }
    // Writes non-volatile state into nvram/ at the end of the run.
    void on_save(std::function<void()> hook) { save_hooks_.push_back(std::move(hook)); }
    // A top-level field of the report ("eeprom"), its value taken when the report is written.
    void add_report_field(std::string name, std::function<nlohmann::json()> value);

    // Called by the run.
    void booted();
    void save();
    void fill_report(nlohmann::json& report) const;

  private:
    pc::Machine& machine_;
    std::filesystem::path folder_;
    dos::System* dos_;
    dos::Settings dos_settings_;
    std::vector<std::function<void()>> boot_hooks_;
    std::vector<std::function<void()>> save_hooks_;
    std::vector<std::pair<std::string, std::function<nlohmann::json()>>> report_fields_;
};

// Builds a table's device into the machine; may throw MachineFileError (keep the node's
// place from reading time) or std::runtime_error.
using Builder = std::function<void(MachineContext&)>;

namespace detail {
struct Reading {
    std::string file;
    std::unordered_set<const toml::node*> taken;   // values a handler read
    std::unordered_set<const toml::table*> opened; // tables whose keys are checked
};
} // namespace detail

// One table of the file as a handler reads it. Every key read is marked as taken; the keys
// left untaken are refused once the handler is done. Numbers may be written in hex.
class Table {
  public:
    Table(std::shared_ptr<detail::Reading> reading, const toml::table& table, std::string name);

    // "switcher", "serial[1]", "memory.roms[0]"
    const std::string& name() const { return name_; }
    bool has(std::string_view key) const { return table_->contains(key); }

    std::optional<std::int64_t> integer(std::string_view key, std::int64_t min, std::int64_t max);
    std::int64_t integer(std::string_view key, std::int64_t fallback, std::int64_t min,
                         std::int64_t max);
    std::optional<bool> boolean(std::string_view key);
    bool boolean(std::string_view key, bool fallback);
    std::optional<std::string> string(std::string_view key);
    std::string string(std::string_view key, std::string fallback);
    std::optional<std::vector<std::int64_t>> integers(std::string_view key, std::int64_t min,
                                                      std::int64_t max);
    // A sub-table (inline or [name.key]); its keys are checked like this table's.
    std::optional<Table> table(std::string_view key);
    // An array of tables (inline tables or [[name.key]]).
    std::vector<Table> tables(std::string_view key);
    // The raw value, for keys with more than one form; marked as taken.
    const toml::node* node(std::string_view key);
    // The same checks for raw values.
    std::int64_t integer_of(const toml::node& value, std::string_view what, std::int64_t min,
                            std::int64_t max) const;
    std::vector<std::int64_t> integers_of(const toml::node& value, std::string_view what,
                                          std::int64_t min, std::int64_t max) const;
    Table table_of(const toml::node& value, std::string name) const;

    // Errors at a key's value (or at the table when the key is missing), or at a node.
    [[noreturn]] void fail(std::string_view key, const std::string& message) const;
    [[noreturn]] void fail_at(const toml::node& at, const std::string& message) const;
    [[noreturn]] void fail_here(const std::string& message) const;
    // A place kept for a builder's later error.
    MachineFileError error_at(const toml::node& at, const std::string& message) const;

    // Refuses the keys no one took, in this table and the sub-tables that were read.
    void check_all_taken() const;

  private:
    std::shared_ptr<detail::Reading> reading_;
    const toml::table* table_;
    std::string name_;
};

// A table of the file and its handler. `array`: the table is written [[name]], and `read`
// is called for each of its entries.
struct TableHandler {
    std::string_view name;
    bool array;
    Builder (*read)(Table& table);
};

// Every table the machine file knows, in the order their devices are built
// (machine_tables.cpp).
std::span<const TableHandler> table_handlers();

struct MachineFile {
    std::string name;              // the top-level `name`, what the machine is
    std::vector<Builder> builders; // in the order of table_handlers()
};

// Reads a machine file; throws MachineFileError. `handlers` defaults to table_handlers().
MachineFile read_machine_file(const std::filesystem::path& file);
// The machine file of a PC folder, read beneath it (folder_files.h): a link out of the folder,
// a pipe, a device or a file of more than 1 MiB in its place throws FolderFileError.
MachineFile read_pc_machine_file(const std::filesystem::path& pc_folder);
MachineFile parse_machine_file(std::string_view text, const std::string& file_name,
                               std::span<const TableHandler> handlers = table_handlers());

// Builds every table's device, in order.
void build_machine(const MachineFile& file, MachineContext& context);

// A TOML file of this kind, read whole with the same error form (machine.toml, a template's
// stub list). Its tables live as long as the document.
class Document {
  public:
    Document(std::string_view text, std::string file_name); // throws MachineFileError
    Table root();

  private:
    std::shared_ptr<detail::Reading> reading_;
    toml::table table_;
};

} // namespace launcher
