/*
 * Turns a sweep plan, a TOML text, into a flat list of cases sorted by name, and later compares a
 * run's summary with what its case expected. parse_plan first reads the defaults, each case and
 * each axis value into a Layer, then walks the combinations of axis values and hands CaseBuilder
 * one stack of layers for each, the later layer winning. The builder settles the base, the keys,
 * the file edits and the finished machine file, so a bad plan fails here with a line and column.
 * Layers hold pointers into the parsed plan, which therefore has to outlive the building. unmet
 * and expectations_json work on the merged expectations alone.
 */
#include "tools/kineta-pc/sweep_plan.h"

#include "platform/dos/keyboard.h"
#include "tools/kineta-pc/machine_file.h"
#include "tools/kineta-pc/pc_folder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace launcher {

namespace {

struct Place {
    int line = 1, column = 1;
};

// toml++ counts lines and columns from 1 and gives 0 to a node that was not parsed from text; such
// a node is shown at 1.
Place place_of(const toml::node& node) {
    const auto& begin = node.source().begin;
    return {begin.line > 0 ? static_cast<int>(begin.line) : 1,
            begin.column > 0 ? static_cast<int>(begin.column) : 1};
}

// One layer of a case: the plan's defaults, the case itself, or one value of an axis.
struct Layer {
    std::optional<std::string> template_name;
    std::optional<fs::path> folder;
    // The node that gave template_name or folder, and also the sign that the layer names a base at
    // all: build takes the last layer where it is set.
    const toml::node* base_at = nullptr;
    // Borrowed from the parsed plan, not owned; null when the layer changes nothing in the machine
    // file.
    const toml::table* machine = nullptr;
    // Names to erase from the machine file, "key" or "table.key", each with its node so that a
    // wrong one can be pointed at.
    std::vector<std::pair<std::string, const toml::node*>> remove;
    // An edit without text deletes the file.
    std::vector<std::pair<FileEdit, const toml::node*>> files;
    std::optional<std::string> keys;
    std::optional<fs::path> keys_file;
    // Set together with either keys or keys_file, so one test tells whether this layer replaces
    // the key script of the layers before it.
    const toml::node* keys_at = nullptr;
    // Optional so that an empty array, which clears the arguments of earlier layers, differs from
    // a missing one, which keeps them.
    std::optional<std::vector<std::string>> args;
    std::optional<std::string> start;
    Expectations expect;
};

// The lambda takes unsigned char because toupper is undefined for the negative values a plain char
// can hold.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Binary mode keeps line ends as they are on disk.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(path.string() + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Puts a CR before each LF that lacks one and leaves existing pairs alone: "a\nb\r\n" becomes
// "a\r\nb\r\n". A last line without an end gets none.
std::string dos_text(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

// A missing key gives an empty list, the same as an empty array; a caller that has to tell them
// apart asks has() first, as read_layer does for args.
std::vector<std::string> strings_of(Table& table, std::string_view key) {
    std::vector<std::string> list;
    const toml::node* at = table.node(key);
    if (!at) return list;
    const auto* array = at->as_array();
    if (!array) table.fail(key, "must be an array of strings");
    for (const toml::node& item : *array) {
        if (!item.is_string())
            table.fail_at(item, table.name() + " " + std::string(key) + ": must hold strings only");
        list.push_back(item.as_string()->get());
    }
    return list;
}

// 'C:\DIR\FILE.EXT': a drive and plain names, none of them "." or "..", nothing a host
// path would read as a separator, so that a change stays inside its drive folder.
bool valid_dos_path(const std::string& path) {
    // The shortest path that passes has four characters, such as C:\X. One that ends in a
    // backslash names no file.
    if (path.size() < 4 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' ||
        path[2] != '\\' || path.back() == '\\')
        return false;
    std::string part;
    // Runs one step past the end and pretends a backslash stands there, so the last part goes
    // through the same check as the others: in C:\A\.. the ".." is caught at i == size.
    for (std::size_t i = 3; i <= path.size(); ++i) {
        const char c = i < path.size() ? path[i] : '\\';
        if (c != '\\') {
            // Where char is signed, bytes from 0x80 up would compare as negative and be refused as
            // control characters; as unsigned they pass.
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte == 0x7F ||
                std::string_view("/:*?\"<>|").find(c) != std::string_view::npos)
                return false;
            part += c;
            continue;
        }
        // An empty part means two backslashes in a row, as in C:\A\\B.
        if (part.empty() || part == "." || part == "..") return false;
        part.clear();
    }
    return true;
}

// Facts the table leaves out stay unset, and unmet then does not check them. Words outside the
// fixed sets are refused here, so a misspelt one is reported before a case runs instead of as a
// mismatch after it.
Expectations read_expect(Table& table) {
    Expectations e;
    if (auto outcome = table.string("outcome")) {
        e.outcome = outcome_of(*outcome);
        if (!e.outcome)
            table.fail("outcome", "must be completed, cancelled, no-keys, restart-loop, failed, "
                                  "interrupted or ended, not '" +
                                      *outcome + "'");
    }
    e.message = table.string("message");
    if (auto boots = table.integer("boots", 0, 4)) e.boots = static_cast<int>(*boots);
    if (auto record = table.string("record")) {
        if (*record != "none" && *record != "invalid" && *record != "valid")
            table.fail("record", "must be none, invalid or valid, not '" + *record + "'");
        e.record = record;
    }
    if (auto type = table.integer("record_type", 1, 3)) e.record_type = static_cast<int>(*type);
    if (auto pixel = table.string("record_pixel")) {
        if (*pixel != "ccir" && *pixel != "square")
            table.fail("record_pixel", "must be ccir or square, not '" + *pixel + "'");
        e.record_pixel = pixel;
    }
    // Asking has() first keeps two cases apart: a list with no entries is stored and expects a
    // machine without ports, while a missing key expects nothing about them.
    if (table.has("ports")) {
        std::vector<PortFacts> ports;
        for (Table& port : table.tables("ports")) {
            const auto com = port.integer("com", 1, 14);
            const auto base = port.integer("base", 0, 0xFFFF);
            const auto irq = port.integer("irq", 0, 15);
            if (!com || !base || !irq) port.fail_here(port.name() + ": needs com, base and irq");
            // Filled by position in the order base, irq, com, which is not the order they are read
            // in above.
            ports.push_back(
                {static_cast<int>(*base), static_cast<int>(*irq), static_cast<int>(*com)});
        }
        e.ports = ports;
    }
    for (const char* key : {"changed", "unchanged"}) {
        auto paths = strings_of(table, key);
        for (std::string& path : paths) {
            if (!valid_dos_path(path))
                table.fail(key, "must hold DOS paths such as C:\\CONFIG.SYS, not '" + path + "'");
            // touched compares against upper-case paths, so the expected ones have to be stored
            // that way.
            path = upper(path);
        }
        (std::string_view(key) == "changed" ? e.changed : e.unchanged) = paths;
    }
    // false is stored as an empty name, which unmet reads as "there must be no group"; an unset
    // group checks nothing. true has no meaning here and is refused.
    if (const toml::node* group = table.node("group")) {
        if (const auto* name = group->as_string())
            e.group = name->get();
        else if (group->is_boolean() && !group->as_boolean()->get())
            e.group = "";
        else
            table.fail("group", "must be the group's name, or false for no group");
    }
    if (auto action = table.string("group_action")) {
        if (*action != "created" && *action != "updated")
            table.fail("group_action", "must be created or updated, not '" + *action + "'");
        e.group_action = action;
    }
    return e;
}

// A value in the later layer wins; an unset one leaves the earlier value, so a layer can replace a
// fact but not take it back.
template <class T> void over(std::optional<T>& to, const std::optional<T>& from) {
    if (from) to = from;
}

// Single facts are replaced, but the two path lists grow: if the defaults expect C:\CONFIG.SYS to
// change and the case adds C:\AUTOEXEC.BAT, both are checked. A later layer cannot drop a path
// that an earlier one listed.
void merge_expect(Expectations& to, const Expectations& from) {
    over(to.outcome, from.outcome);
    over(to.message, from.message);
    over(to.boots, from.boots);
    over(to.record, from.record);
    over(to.record_type, from.record_type);
    over(to.record_pixel, from.record_pixel);
    over(to.ports, from.ports);
    to.changed.insert(to.changed.end(), from.changed.begin(), from.changed.end());
    to.unchanged.insert(to.unchanged.end(), from.unchanged.begin(), from.unchanged.end());
    over(to.group, from.group);
    over(to.group_action, from.group_action);
}

// Reads the keys that the defaults, a case and an axis value have in common. Relative paths start
// at the plan's folder, and an absolute one replaces it, as the path operator / does. The layer
// keeps pointers to the table's nodes for later error places.
Layer read_layer(Table& table, const fs::path& plan_folder) {
    Layer layer;
    if (const toml::node* at = table.node("template")) {
        if (!at->is_string()) table.fail("template", "must be a template's name");
        layer.template_name = at->as_string()->get();
        layer.base_at = at;
    }
    if (const toml::node* at = table.node("folder")) {
        // The conflict counts within one layer; across layers a later folder simply replaces an
        // earlier template, or the other way round.
        if (layer.template_name)
            table.fail("folder", "a case has a template or a folder, not both");
        if (!at->is_string()) table.fail("folder", "must be the path of a PC folder");
        layer.folder = plan_folder / at->as_string()->get();
        layer.base_at = at;
    }
    if (const toml::node* at = table.node("machine")) {
        layer.machine = at->as_table();
        if (!layer.machine) table.fail("machine", "must be a table of machine-file changes");
    }
    if (const toml::node* at = table.node("machine_remove")) {
        const auto* array = at->as_array();
        if (!array) table.fail("machine_remove", "must be an array of table or key names");
        for (const toml::node& item : *array) {
            if (!item.is_string())
                table.fail_at(item, table.name() + " machine_remove: must hold names only");
            layer.remove.emplace_back(item.as_string()->get(), &item);
        }
    }
    if (const toml::node* at = table.node("files")) {
        const auto* files = at->as_table();
        if (!files) table.fail("files", "must be a table of DOS paths");
        for (auto&& [path, value] : *files) {
            const std::string name(path.str());
            if (!valid_dos_path(name))
                table.fail_at(value, table.name() + " files: '" + name +
                                         "' is not a DOS path such as C:\\CONFIG.SYS");
            // Starts out as a deletion and becomes a write once a text is found. The name is made
            // upper-case like the expected paths.
            FileEdit edit{upper(name), std::nullopt};
            if (const auto* text = value.as_string())
                edit.text = dos_text(text->get());
            else if (!(value.is_boolean() && !value.as_boolean()->get()))
                table.fail_at(value, table.name() + " files: '" + name +
                                         "' must be the file's text, or false to delete it");
            layer.files.emplace_back(edit, &value);
        }
    }
    if (const toml::node* at = table.node("keys")) {
        if (!at->is_string()) table.fail("keys", "must be a key script");
        layer.keys = at->as_string()->get();
        layer.keys_at = at;
    }
    if (const toml::node* at = table.node("keys_file")) {
        if (layer.keys) table.fail("keys_file", "a case has keys or keys_file, not both");
        if (!at->is_string()) table.fail("keys_file", "must be the path of a key script");
        layer.keys_file = plan_folder / at->as_string()->get();
        layer.keys_at = at;
    }
    if (table.has("args")) layer.args = strings_of(table, "args");
    layer.start = table.string("start");
    if (auto expect = table.table("expect")) layer.expect = read_expect(*expect);
    return layer;
}

// Merges `change` into `to`: tables key by key, anything else replaced.
void merge_table(toml::table& to, const toml::table& change) {
    // With {a = {x = 1, y = 2}} and the change {a = {x = 3}}, the result is {a = {x = 3, y = 2}}.
    // An array is replaced whole, not joined, and a table replaces a plain value of the same name.
    for (auto&& [key, value] : change) {
        toml::node* old = to.get(key.str());
        if (old && old->is_table() && value.is_table())
            merge_table(*old->as_table(), *value.as_table());
        else
            value.visit([&to, &key](const auto& v) { to.insert_or_assign(key.str(), v); });
    }
}

// The first value a change sets, where an error in what it changed is best shown.
const toml::node& first_leaf(const toml::node& node) {
    // An empty table has no first value, so it is returned itself, as is anything that is not a
    // table.
    if (const auto* table = node.as_table(); table && !table->empty())
        return first_leaf(table->cbegin()->second);
    return node;
}

// A case or one value of an axis; `at` is the node of its name, where a clash of names or a
// missing base is reported.
struct Named {
    std::string name;
    const toml::node* at;
    Layer layer;
};

// Makes one finished case from a stack of layers. It holds just the plan's name, for errors, and
// its folder; nothing carries over from one build to the next.
class CaseBuilder {
  public:
    CaseBuilder(std::string file, fs::path plan_folder)
        : file_(std::move(file)), plan_folder_(std::move(plan_folder)) {}

    // Expects the layers from weakest to strongest. Any fault the plan can cause is thrown as a
    // MachineFileError placed in the plan, with the case's full name in the message, since one
    // line of the plan can belong to many cases.
    SweepCase build(const std::string& name, const toml::node& case_at,
                    const std::vector<const Layer*>& layers) const {
        SweepCase result;
        result.name = name;
        const Layer* base = nullptr;
        for (const Layer* layer : layers) {
            // The last layer with a base gives all of it: template and folder are not mixed
            // between layers.
            if (layer->base_at) base = layer;
            merge_expect(result.expect, layer->expect);
            // Both fields are taken over even when one is unset, so a later keys_file clears the
            // keys of an earlier layer and at most one of them remains.
            if (layer->keys_at) {
                result.keys = layer->keys;
                result.keys_file = layer->keys_file;
            }
            if (layer->args) result.args = *layer->args;
            over(result.start, layer->start);
            // Edits pile up in layer order and are applied in that order, so for one path the last
            // layer decides: a text in the defaults and false in the case leave the file deleted.
            for (const auto& [edit, at] : layer->files)
                result.files.push_back(edit);
        }
        if (!base) fail(case_at, "case '" + name + "': no base: give template or folder");
        check_keys(name, result, layers);

        fs::path machine_file;
        if (base->template_name) {
            result.base = *base->template_name;
            try {
                // The lookup runs here so that an unknown template is reported at the plan's own
                // line, before any case is prepared.
                machine_file =
                    find_template(templates_folder(), result.base).folder / machine_file_name;
            } catch (const InputError& bad) {
                fail(*base->base_at, "case '" + name + "': " + bad.what());
            }
        } else {
            // Folds "." and ".." by text alone, without touching the disk: plans/../pcs/a becomes
            // pcs/a.
            result.base = base->folder->lexically_normal().string();
            result.base_is_folder = true;
            machine_file = *base->folder / machine_file_name;
            if (!fs::is_regular_file(machine_file))
                fail(*base->base_at, "case '" + name + "': " + result.base +
                                         " is not a PC folder (no machine.toml)");
        }
        result.machine_toml = machine_text(name, machine_file, *base->base_at, layers);
        return result;
    }

  private:
    [[noreturn]] void fail(const toml::node& at, const std::string& message) const {
        const Place p = place_of(at);
        throw MachineFileError(file_, p.line, p.column, message);
    }

    // Parses the script now, so that a mistake in it stops the sweep at the start. The node comes
    // from the last layer with keys, the same one build copied them from, so exactly one of
    // keys_file and keys is set once `at` is.
    void check_keys(const std::string& name, const SweepCase& c,
                    const std::vector<const Layer*>& layers) const {
        const toml::node* at = nullptr;
        for (const Layer* layer : layers)
            if (layer->keys_at) at = layer->keys_at;
        if (!at) return;
        std::string text;
        if (c.keys_file) {
            std::error_code error;
            std::ifstream in;
            // Some systems open a directory as a stream without complaint; the test refuses it
            // first. With an error code the test does not throw, and the failure below names the
            // plan's line.
            if (fs::is_regular_file(*c.keys_file, error)) in.open(*c.keys_file, std::ios::binary);
            if (!in.is_open())
                fail(*at, "case '" + name + "': keys_file " + c.keys_file->string() +
                              ": cannot be read");
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            text = *c.keys;
        }
        const dos::KeyScript script = dos::parse_key_script(text);
        if (!script.ok()) fail(*at, "case '" + name + "': keys: " + script.error->message());
    }

    // The base's machine file with every layer's changes, checked as a machine file; an
    // error is placed at the plan's change that made the table it is in.
    std::string machine_text(const std::string& name, const fs::path& base_file,
                             const toml::node& base_at,
                             const std::vector<const Layer*>& layers) const {
        toml::table table;
        try {
            table = toml::parse(read_text(base_file), base_file.string());
        } catch (const toml::parse_error& bad) {
            // The plan has no line for a fault inside the base's own file, so the node that chose
            // the base is shown and the message carries the file's path.
            fail(base_at, "case '" + name + "': " + base_file.string() + ": " +
                              std::string(bad.description()));
        } catch (const InputError& bad) {
            fail(base_at, "case '" + name + "': " + bad.what());
        }
        // For each top-level key of the machine file, the value in the plan that last changed it;
        // used further down to place an error.
        std::map<std::string, const toml::node*> changed_by;
        for (const Layer* layer : layers) {
            if (layer->machine) {
                merge_table(table, *layer->machine);
                for (auto&& [key, value] : *layer->machine)
                    changed_by[std::string(key.str())] = &first_leaf(value);
            }
            // Runs after the same layer's changes, so a key both set and removed in one layer ends
            // up removed, while a later layer can bring it back.
            for (const auto& [dotted, at] : layer->remove) {
                toml::table* owner = &table;
                std::string key = dotted;
                // Splits at the first dot only: "a.b" erases b from table a, and "a.b.c" looks for
                // a key "b.c" in a. When the table is missing or is not a table, owner is null and
                // the test below reports it.
                if (const auto dot = dotted.find('.'); dot != std::string::npos) {
                    owner = table[dotted.substr(0, dot)].as_table();
                    key = dotted.substr(dot + 1);
                }
                if (!owner || !owner->contains(key))
                    fail(*at, "case '" + name + "': machine_remove: the machine file has no '" +
                                  dotted + "'");
                owner->erase(key);
            }
        }
        // The merged table is printed afresh, so comments and layout of the base's file are lost.
        // This same text is what the case is given as its machine file.
        std::ostringstream text;
        text << table << "\n";
        try {
            // Parsed for its checks alone; the result is dropped.
            parse_machine_file(text.str(), "machine.toml");
        } catch (const MachineFileError& bad) {
            const toml::node* at = &base_at;
            // The keys of `table` still carry their lines from the base file or the plan. Parsing
            // the printed text again gives lines that can be compared with bad.line().
            const toml::table merged = toml::parse(text.str());
            int best = 0;
            for (auto&& [key, value] : merged) {
                const int line = static_cast<int>(key.source().begin.line);
                const auto it = changed_by.find(std::string(key.str()));
                if (line <= bad.line() && line >= best) {
                    best = line;
                    at = it != changed_by.end() ? it->second : &base_at;
                }
            }
            fail(*at, "case '" + name + "': its machine file: " + bad.message());
        }
        return text.str();
    }

    std::string file_;
    fs::path plan_folder_;
};

// Path separators and spaces are refused, as is a leading dot. Axis values follow the same rule,
// so a full name joined with '-' is valid too.
bool valid_case_name(const std::string& name) {
    return !name.empty() && name[0] != '.' && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.';
    });
}

std::string name_of(Table& table, const char* what) {
    const toml::node* at = table.node("name");
    if (!at) table.fail_here(table.name() + ": " + what + " needs a name");
    if (!at->is_string() || !valid_case_name(at->as_string()->get()))
        table.fail("name", "must be letters, digits, '-', '_' and '.' (not first)");
    return at->as_string()->get();
}

} // namespace

// Asks whether facts are set, not what they hold: boots = 0 and group = false both count as
// expectations.
bool Expectations::any() const {
    return outcome || message || boots || record || record_type || record_pixel || ports ||
           !changed.empty() || !unchanged.empty() || group || group_action;
}

std::vector<SweepCase> parse_plan(std::string_view text, const std::string& file_name,
                                  const fs::path& plan_folder) {
    // The layers read below point into this document, so it has to stay alive until the last case
    // is built.
    Document document(text, file_name);
    Table root = document.root();
    Layer defaults;
    if (auto table = root.table("defaults")) defaults = read_layer(*table, plan_folder);

    struct Axis {
        std::vector<Named> values;
    };
    struct CaseEntry {
        Named own;
        std::vector<Axis> axes;
    };
    std::vector<CaseEntry> entries;
    for (Table& table : root.tables("case")) {
        CaseEntry entry;
        entry.own.name = name_of(table, "a case");
        entry.own.at = table.node("name");
        for (Table& axis_table : table.tables("axis")) {
            // Checked but not used: an axis's own name does not become part of the case names.
            name_of(axis_table, "an axis");
            Axis axis;
            for (Table& value : axis_table.tables("value")) {
                Named named{name_of(value, "an axis value"), value.node("name"), {}};
                named.layer = read_layer(value, plan_folder);
                axis.values.push_back(std::move(named));
            }
            // The walk through the combinations below starts at value 0 of each axis, so an empty
            // axis would be read out of range.
            if (axis.values.empty())
                axis_table.fail_here(axis_table.name() + ": an axis needs values");
            entry.axes.push_back(std::move(axis));
        }
        entry.own.layer = read_layer(table, plan_folder);
        entries.push_back(std::move(entry));
    }
    root.check_all_taken();

    const CaseBuilder builder(file_name, plan_folder);
    std::vector<SweepCase> cases;
    std::map<std::string, const toml::node*> seen;
    for (const CaseEntry& entry : entries) {
        // Every combination of the axes' values, the first axis changing slowest.
        std::vector<std::size_t> pick(entry.axes.size(), 0);
        // A case without axes passes through once: `pick` is empty, so `a` is 0 at the end and the
        // loop stops.
        for (;;) {
            std::string name = entry.own.name;
            // The order decides who wins: defaults, then the case, then its axes from first to
            // last. The pointers stay valid because `entries` no longer grows.
            std::vector<const Layer*> layers{&defaults, &entry.own.layer};
            for (std::size_t a = 0; a < entry.axes.size(); ++a) {
                // A case "video" with the values "vga" and "fast" is named "video-vga-fast".
                name += "-" + entry.axes[a].values[pick[a]].name;
                layers.push_back(&entry.axes[a].values[pick[a]].layer);
            }
            // Clashes can come from joining as well: case "a" with the axis value "b" and a plain
            // case "a-b" have the same name. The later entry is the one reported.
            if (auto [it, fresh] = seen.emplace(name, entry.own.at); !fresh) {
                const Place p = place_of(*entry.own.at);
                throw MachineFileError(file_name, p.line, p.column,
                                       "two cases are named '" + name + "'");
            }
            cases.push_back(builder.build(name, *entry.own.at, layers));
            std::size_t a = entry.axes.size();
            // Counts like an odometer. With axes of 2 and 3 values the picks run 00, 01, 02, 10,
            // 11, 12; then the last wraps to 0 and carries, the first reaches 2 and wraps too, and
            // `a` arrives at 0, which ends the walk.
            while (a > 0 && ++pick[a - 1] == entry.axes[a - 1].values.size())
                pick[--a] = 0;
            if (a == 0) break;
        }
    }
    if (cases.empty()) throw MachineFileError(file_name, 1, 1, "the plan has no [[case]]");
    // Names are unique by now, so the order depends on them alone and not on where the cases stand
    // in the plan.
    std::sort(cases.begin(), cases.end(),
              [](const SweepCase& a, const SweepCase& b) { return a.name < b.name; });
    return cases;
}

// A missing plan or a directory is refused before reading. Relative paths in the plan start from
// the folder the plan is in, not from the current directory.
std::vector<SweepCase> read_plan(const fs::path& plan) {
    std::error_code error;
    if (!fs::is_regular_file(plan, error)) throw InputError(plan.string() + ": cannot be read");
    return parse_plan(read_text(plan), plan.string(), plan.parent_path());
}

namespace {

// For base 1016 and IRQ 4 on COM1 this gives "COM1 0x3F8 IRQ 4". Going back to decimal matters for
// the IRQ: 10 would otherwise print as A.
std::string port_text(const PortFacts& p) {
    std::ostringstream text;
    text << "COM" << p.com << " 0x" << std::hex << std::uppercase << p.base << std::dec << " IRQ "
         << p.irq;
    return text.str();
}

std::string ports_text(const std::vector<PortFacts>& ports) {
    if (ports.empty()) return "none";
    std::string text;
    for (const PortFacts& p : ports)
        text += (text.empty() ? "" : ", ") + port_text(p);
    return text;
}

// `path` has to be in upper case already, while the summary's paths are raised here. A file
// created or deleted counts as touched just as a changed one does.
bool touched(const Summary& summary, const std::string& path) {
    for (const auto& [drive, changes] : summary.files)
        for (const auto* list : {&changes.created, &changes.changed, &changes.deleted})
            for (const std::string& p : *list)
                if (upper(p) == path) return true;
    return false;
}

// Gives the same three words that read_expect accepts for "record", so the two can be compared as
// text.
std::string record_state(const Summary& s) {
    return !s.record ? "none" : s.record->valid ? "valid" : "invalid";
}

} // namespace

// Checks every fact that was set and does not stop at the first mismatch, so one run shows all
// that went wrong. An empty result means that the expectations are met.
std::vector<std::string> unmet(const Expectations& e, const Summary& s) {
    std::vector<std::string> failures;
    auto differ = [&](const std::string& fact, const std::string& want, const std::string& got) {
        failures.push_back(fact + ": expected " + want + ", got " + got);
    };
    if (e.outcome && *e.outcome != s.outcome)
        differ("outcome", outcome_name(*e.outcome), outcome_name(s.outcome));
    // The expected text may stand anywhere in the message. A run without a message counts as an
    // empty one.
    if (e.message && s.message.value_or("").find(*e.message) == std::string::npos)
        differ("message", "one holding \"" + *e.message + "\"",
               s.message ? "\"" + *s.message + "\"" : "none");
    if (e.boots && *e.boots != s.boots)
        differ("boots", std::to_string(*e.boots), std::to_string(s.boots));
    if (e.record && *e.record != record_state(s)) differ("record", *e.record, record_state(s));
    if (e.record_type) {
        const std::optional<int> got = s.record ? s.record->type : std::nullopt;
        // Without a record `got` is unset, which differs from the value expected, so a missing
        // record fails here as well.
        if (got != e.record_type)
            differ("record type", std::to_string(*e.record_type),
                   got ? std::to_string(*got) : "none");
    }
    if (e.record_pixel) {
        const std::optional<std::string> got = s.record ? s.record->pixel : std::nullopt;
        if (got != e.record_pixel) differ("record pixels", *e.record_pixel, got.value_or("none"));
    }
    // Compared as whole lists: the same ports in another order are a mismatch.
    if (e.ports && *e.ports != s.ports) differ("ports", ports_text(*e.ports), ports_text(s.ports));
    for (const std::string& path : e.changed)
        if (!touched(s, path))
            failures.push_back("changed: expected " + path + " to change; it did not");
    for (const std::string& path : e.unchanged)
        if (touched(s, path))
            failures.push_back("unchanged: expected " + path + " to stay; it changed");
    if (e.group) {
        const std::string got = s.group ? "\"" + s.group->name + "\"" : "none";
        // An empty expected name fails on any group at all; otherwise a missing group fails just
        // as a wrong name does.
        if (e.group->empty() ? s.group.has_value() : (!s.group || s.group->name != *e.group))
            differ("group", e.group->empty() ? "none" : "\"" + *e.group + "\"", got);
    }
    const bool no_group = e.group && e.group->empty(); // then what was done to it is moot
    // A case can say group = false while group_action still comes from the defaults, where merging
    // cannot unset it; without no_group such a case could not pass.
    if (e.group_action && !no_group && (!s.group || s.group->action != *e.group_action))
        differ("group action", *e.group_action, s.group ? s.group->action : "none");
    return failures;
}

// Writes just the facts that were set, in this fixed order and in the plan's own words, so an
// expectation that was not given is absent and not null.
nlohmann::ordered_json expectations_json(const Expectations& e) {
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (e.outcome) json["outcome"] = outcome_name(*e.outcome);
    if (e.message) json["message"] = *e.message;
    if (e.boots) json["boots"] = *e.boots;
    if (e.record) json["record"] = *e.record;
    if (e.record_type) json["record_type"] = *e.record_type;
    if (e.record_pixel) json["record_pixel"] = *e.record_pixel;
    if (e.ports) {
        json["ports"] = nlohmann::ordered_json::array();
        for (const PortFacts& p : *e.ports)
            json["ports"].push_back({{"com", p.com}, {"base", p.base}, {"irq", p.irq}});
    }
    if (!e.changed.empty()) json["changed"] = e.changed;
    if (!e.unchanged.empty()) json["unchanged"] = e.unchanged;
    // Turns the empty name back into false, the way the plan spells "no group".
    if (e.group)
        json["group"] =
            e.group->empty() ? nlohmann::ordered_json(false) : nlohmann::ordered_json(*e.group);
    if (e.group_action) json["group_action"] = *e.group_action;
    return json;
}

} // namespace launcher
