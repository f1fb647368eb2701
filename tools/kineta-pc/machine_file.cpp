/*
 * Turns TOML text into a list of builders, and later runs those builders against a machine. The
 * parser wraps the root in a Table, hands each table that has a handler to it and keeps the
 * builder that comes back; building then calls them in the same order. Tables of one document
 * share a Reading, which records the values that were asked for and the tables that were opened.
 * The final check compares the parsed tree with those records, so it has to come after the last
 * handler.
 */
#include "tools/kineta-pc/machine_file.h"

#include "tools/kineta-pc/folder_files.h"
#include "tools/kineta-pc/pc_folder.h"

#include <fstream>
#include <iterator>
#include <sstream>

namespace launcher {

namespace {

// toml++ counts lines from 1 and leaves 0 where a node has no source position; 0 becomes 1 here so
// that an error still names a place.
int line_of(const toml::source_region& where) {
    return where.begin.line > 0 ? static_cast<int>(where.begin.line) : 1;
}
int column_of(const toml::source_region& where) {
    return where.begin.column > 0 ? static_cast<int>(where.begin.column) : 1;
}

// The root table has an empty name, which would otherwise show up as "[]" in a message.
std::string bracketed(std::string_view name) {
    return name.empty() ? std::string("the top level") : "[" + std::string(name) + "]";
}

// The hex form is added only above 255: 0 to 255 gives "from 0 to 255", 0 to 65535 gives "from 0
// to 65535 (0xFFFF)".
std::string range_text(std::int64_t min, std::int64_t max) {
    std::ostringstream text;
    text << "from " << min << " to " << max;
    if (max > 255) text << " (0x" << std::hex << std::uppercase << max << ")";
    return text.str();
}

const char* type_name(const toml::node& value) {
    switch (value.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a number with a fraction";
    case toml::node_type::boolean: return "true or false";
    default: return "a date or time";
    }
}

} // namespace

// The base class is initialized before the members, so the what() text is put together while
// `file` and `message` still hold their strings; the moves come after.
MachineFileError::MachineFileError(std::string file, int line, int column, std::string message)
    : std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " +
                         message),
      file_(std::move(file)), line_(line), column_(column), message_(std::move(message)) {}

// ---- Context -------------------------------------------------------------------------------

MachineContext::MachineContext(pc::Machine& machine, std::filesystem::path folder, dos::System* dos)
    : machine_(machine), folder_(std::move(folder)), dos_(dos) {}

// Only the function is stored here; fill_report calls it, so whatever it captures must still be
// alive then.
void MachineContext::add_report_field(std::string name, std::function<nlohmann::json()> value) {
    report_fields_.emplace_back(std::move(name), std::move(value));
}

// Hooks run in the order they were registered. A hook must not register another boot hook, since
// growing the vector would invalidate this loop.
void MachineContext::booted() {
    for (auto& hook : boot_hooks_)
        hook();
}

void MachineContext::save() {
    for (auto& hook : save_hooks_)
        hook();
}

// Fields are assigned by name, so a later field replaces an earlier one, or a value already in the
// report, under the same name.
void MachineContext::fill_report(nlohmann::json& report) const {
    for (const auto& [name, value] : report_fields_)
        report[name] = value();
}

// ---- Table ---------------------------------------------------------------------------------

Table::Table(std::shared_ptr<detail::Reading> reading, const toml::table& table, std::string name)
    : reading_(std::move(reading)), table_(&table), name_(std::move(name)) {
    // Being in this set is what makes check_all_taken descend into the table.
    reading_->opened.insert(table_);
}

// The node's address is what gets marked, so asking for a key is enough to make it known, even if
// the caller then ignores the value. A missing key gives null and marks nothing.
const toml::node* Table::node(std::string_view key) {
    const toml::node* value = table_->get(key);
    if (value) reading_->taken.insert(value);
    return value;
}

// The error is returned, not thrown, and holds its own copy of the file name and position, so a
// builder can keep it after the parsed document is gone.
MachineFileError Table::error_at(const toml::node& at, const std::string& message) const {
    return MachineFileError(reading_->file, line_of(at.source()), column_of(at.source()), message);
}

void Table::fail_at(const toml::node& at, const std::string& message) const {
    throw error_at(at, message);
}

void Table::fail_here(const std::string& message) const {
    fail_at(*table_, message);
}

// Looks the key up directly instead of through node(), so reporting an error leaves the marks
// alone. fail_at does not return, so fail_here is reached only when the key is missing.
void Table::fail(std::string_view key, const std::string& message) const {
    const std::string text = bracketed(name_) + " " + std::string(key) + ": " + message;
    if (const toml::node* value = table_->get(key)) fail_at(*value, text);
    fail_here(text);
}

// Both bounds are inclusive. `what` only labels the message and is never looked up. There is no
// conversion: 1.0 is refused as a number with a fraction.
std::int64_t Table::integer_of(const toml::node& value, std::string_view what, std::int64_t min,
                               std::int64_t max) const {
    const auto* number = value.as_integer();
    if (!number)
        fail_at(value, bracketed(name_) + " " + std::string(what) + ": must be an integer, not " +
                           type_name(value));
    const std::int64_t n = number->get();
    if (n < min || n > max)
        fail_at(value, bracketed(name_) + " " + std::string(what) + ": must be " +
                           range_text(min, max) + ", not " + std::to_string(n));
    return n;
}

// Each element is checked under its own label: with a range of 0 to 255, `x = [5, 300]` fails at
// the 300 as "x[1]". An empty array gives an empty vector.
std::vector<std::int64_t> Table::integers_of(const toml::node& value, std::string_view what,
                                             std::int64_t min, std::int64_t max) const {
    const auto* array = value.as_array();
    if (!array)
        fail_at(value, bracketed(name_) + " " + std::string(what) +
                           ": must be an array of integers, not " + type_name(value));
    std::vector<std::int64_t> numbers;
    for (std::size_t i = 0; i < array->size(); ++i)
        numbers.push_back(integer_of(*array->get(i),
                                     std::string(what) + "[" + std::to_string(i) + "]", min, max));
    return numbers;
}

// The new Table shares this one's Reading and gets a dotted name: "roms[0]" opened from "memory"
// becomes "memory.roms[0]", while from the root it stays "roms[0]".
Table Table::table_of(const toml::node& value, std::string name) const {
    const auto* sub = value.as_table();
    if (!sub)
        fail_at(value,
                bracketed(name_) + " " + name + ": must be a table, not " + type_name(value));
    return Table(reading_, *sub, name_.empty() ? name : name_ + "." + name);
}

std::optional<std::int64_t> Table::integer(std::string_view key, std::int64_t min,
                                           std::int64_t max) {
    const toml::node* value = node(key);
    if (!value) return std::nullopt;
    return integer_of(*value, key, min, max);
}

// The fallback stands in only for a missing key and is not checked against the range; a key that
// is present with a bad value still throws.
std::int64_t Table::integer(std::string_view key, std::int64_t fallback, std::int64_t min,
                            std::int64_t max) {
    return integer(key, min, max).value_or(fallback);
}

std::optional<bool> Table::boolean(std::string_view key) {
    const toml::node* value = node(key);
    if (!value) return std::nullopt;
    const auto* flag = value->as_boolean();
    if (!flag)
        fail_at(*value, bracketed(name_) + " " + std::string(key) +
                            ": must be true or false, not " + type_name(*value));
    return flag->get();
}

bool Table::boolean(std::string_view key, bool fallback) {
    return boolean(key).value_or(fallback);
}

std::optional<std::string> Table::string(std::string_view key) {
    const toml::node* value = node(key);
    if (!value) return std::nullopt;
    const auto* text = value->as_string();
    if (!text)
        fail_at(*value, bracketed(name_) + " " + std::string(key) + ": must be a string, not " +
                            type_name(*value));
    return text->get();
}

std::string Table::string(std::string_view key, std::string fallback) {
    return string(key).value_or(std::move(fallback));
}

std::optional<std::vector<std::int64_t>> Table::integers(std::string_view key, std::int64_t min,
                                                         std::int64_t max) {
    const toml::node* value = node(key);
    if (!value) return std::nullopt;
    return integers_of(*value, key, min, max);
}

std::optional<Table> Table::table(std::string_view key) {
    const toml::node* value = node(key);
    if (!value) return std::nullopt;
    return table_of(*value, std::string(key));
}

// A missing key and an empty array both give an empty vector, so callers cannot tell them apart.
std::vector<Table> Table::tables(std::string_view key) {
    std::vector<Table> result;
    const toml::node* value = node(key);
    if (!value) return result;
    const auto* array = value->as_array();
    if (!array)
        fail_at(*value, bracketed(name_) + " " + std::string(key) +
                            ": must be an array of tables, not " + type_name(*value));
    for (std::size_t i = 0; i < array->size(); ++i)
        result.push_back(
            table_of(*array->get(i), std::string(key) + "[" + std::to_string(i) + "]"));
    return result;
}

void Table::check_all_taken() const {
    // toml++ keeps a table's keys sorted, so with several unknown keys the one reported is the
    // first by name, not by place in the file.
    for (auto&& [key, value] : *table_) {
        if (!reading_->taken.contains(&value)) {
            // In [pic], a stray `x = 1` reads "unknown key 'x' in [pic]" and a stray sub-table
            // reads "unknown table [pic.x]". An array of tables is called a table only at the top
            // level.
            const std::string what =
                value.is_table() || (value.is_array_of_tables() && name_.empty())
                    ? "unknown table [" + (name_.empty() ? "" : name_ + ".") +
                          std::string(key.str()) + "]"
                    : "unknown key '" + std::string(key.str()) + "' in " + bracketed(name_);
            // The key's own position is preferred, because the value may start further along.
            const auto& where = key.source().begin.line > 0 ? key.source() : value.source();
            throw MachineFileError(reading_->file, line_of(where), column_of(where), what);
        }
        // Only opened tables are descended into. A handler that takes a table raw through node()
        // and never opens it has to check the keys inside by itself.
        const auto check = [&](const toml::node& sub, const std::string& sub_name) {
            if (const auto* t = sub.as_table(); t && reading_->opened.contains(t))
                Table(reading_, *t, sub_name).check_all_taken();
        };
        const std::string sub_name = (name_.empty() ? "" : name_ + ".") + std::string(key.str());
        check(value, sub_name);
        // The indexes give the same names that tables() gave its entries, such as "serial[1]".
        if (const auto* array = value.as_array())
            for (std::size_t i = 0; i < array->size(); ++i)
                check(*array->get(i), sub_name + "[" + std::to_string(i) + "]");
    }
}

// ---- Document ------------------------------------------------------------------------------

Document::Document(std::string_view text, std::string file_name)
    : reading_(std::make_shared<detail::Reading>()) {
    // Set before parsing, because both the parser and the error path below read the name from
    // here.
    reading_->file = std::move(file_name);
    try {
        table_ = toml::parse(text, reading_->file);
    } catch (const toml::parse_error& error) {
        // The parser's exception is translated so that callers see syntax errors and bad values as
        // one type.
        throw MachineFileError(reading_->file, line_of(error.source()), column_of(error.source()),
                               std::string(error.description()));
    }
}

Table Document::root() {
    return Table(reading_, table_, "");
}

// ---- Machine file --------------------------------------------------------------------------

MachineFile parse_machine_file(std::string_view text, const std::string& file_name,
                               std::span<const TableHandler> handlers) {
    // The document ends with this function while the builders live on, so a handler must copy the
    // values it needs into its builder and not capture the Table or a node.
    Document document(text, file_name);
    Table root = document.root();
    MachineFile file;
    // Reading the name also marks it as taken; without this the final check would refuse it.
    file.name = root.string("name", "");
    // The handlers set the order, not the file: a [pic] written below [[serial]] still gets its
    // builder first if its handler comes first.
    for (const TableHandler& handler : handlers) {
        const toml::node* value = root.node(handler.name);
        if (!value) continue;
        const std::string name(handler.name);
        if (handler.array) {
            // An array that holds anything besides tables fails here too, before a handler sees
            // any entry.
            if (!value->is_array_of_tables())
                root.fail_at(*value,
                             "[" + name + "] must be written [[" + name + "]], one per device");
            const auto& entries = *value->as_array();
            for (std::size_t i = 0; i < entries.size(); ++i) {
                Table table(root.table_of(*entries.get(i), name + "[" + std::to_string(i) + "]"));
                file.builders.push_back(handler.read(table));
            }
        } else {
            // The hint about single brackets is added only when the table was written as [[name]].
            if (!value->is_table())
                root.fail_at(*value,
                             "[" + name + "] must be a table" +
                                 (value->is_array_of_tables() ? ", written [" + name + "]" : ""));
            Table table = root.table_of(*value, name);
            file.builders.push_back(handler.read(table));
        }
    }
    root.check_all_taken();
    return file;
}

MachineFile read_pc_machine_file(const std::filesystem::path& folder) {
    // Far more than any machine file needs, and little enough to hold.
    constexpr std::uintmax_t max_size = 1 << 20;
    const auto text = read_folder_file(folder, machine_file_name, max_size);
    const std::string shown = (folder / machine_file_name).string();
    // An absent file has no line to point at, so the error names the folder instead.
    if (!text)
        throw InputError(folder.string() + ": not a PC folder (it has no " +
                         std::string(machine_file_name) + ")");
    return parse_machine_file(*text, shown);
}

MachineFile read_machine_file(const std::filesystem::path& path) {
    std::error_code error;
    std::ifstream in;
    // With the error code, a missing path gives false and does not throw. Directories and pipes
    // are never opened, so these cases all end in the one error below.
    if (std::filesystem::is_regular_file(path, error)) in.open(path, std::ios::binary);
    if (!in.is_open()) throw MachineFileError(path.string(), 1, 1, "cannot be read");
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) throw MachineFileError(path.string(), 1, 1, "cannot be read");
    return parse_machine_file(text, path.string());
}

// A builder that throws ends the loop; devices built before it stay in the machine.
void build_machine(const MachineFile& file, MachineContext& context) {
    for (const Builder& build : file.builders)
        build(context);
}

} // namespace launcher
