/*
 * Carries out the command strings that other programs send to Program Manager over DDE, keeping
 * its groups in memory and on disk. start_program_manager makes the window and loads the groups
 * listed in PROGMAN.INI; from then on progman_proc receives each string, has it parsed as a whole,
 * and passes the commands one by one to execute. The commands work on a State held by the window:
 * creating or showing a group makes it active, and adding, replacing or deleting an item applies
 * to the active group. A changed group is written out again as a complete file.
 */
#include "platform/progman/progman.h"

#include "platform/dos/dos.h"
#include "platform/win16/profile.h"
#include "platform/win16/safe_file.h"
#include "platform/win16/win16.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace win16 {

namespace {

constexpr char class_name[] = "Progman";
// Bounds the GroupN lines looked at, both when loading and when create_group searches for a
// number.
constexpr int max_groups = 40;

// The number is the one in the group's PROGMAN.INI line, not its position in State::groups; the
// two differ once lines are missing or a group has been deleted.
struct OpenGroup {
    int number = 0;   // the N of groupN in PROGMAN.INI
    std::string path; // its file
    Group group;
};

// Program Manager's state, kept with its main window.
struct State {
    std::vector<OpenGroup> groups;
    int active = -1;       // index into groups
    int replace_slot = -1; // where the next AddItem goes after ReplaceItem
    // Meaningful only while replace_slot is not negative. add_item takes the position from it and
    // nothing else.
    GroupItem replaced_place;
};

// Creates the State on first use, so the window procedure can call this whether or not the groups
// have been loaded. The reference points into the window's own data and must not outlive the
// window.
State& state_of(System& s, HWND main) {
    Window* w = s.window(main);
    if (!w) throw std::logic_error("Program Manager has no window");
    if (!w->data.has_value()) w->data = State{};
    return std::any_cast<State&>(w->data);
}

std::string ini() {
    return "PROGMAN.INI";
}

// Appends to out without clearing it, so the caller passes an empty vector. False means that the
// file could not be opened.
bool read_bytes(const std::string& path, std::vector<unsigned char>& out) {
    dos::File* f = dos::fopen(readable_path(path).c_str(), "rb");
    if (!f) return false;
    unsigned char chunk[4096];
    std::size_t n;
    while ((n = dos::fread(chunk, 1, sizeof chunk, f)) > 0)
        out.insert(out.end(), chunk, chunk + n);
    dos::fclose(f);
    return true;
}

bool save(const OpenGroup& g) {
    const auto bytes = write_group(g.group);
    return rewrite_file(
        g.path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), false);
}

void load_groups(State& st) {
    const Profile p = Profile::read(profile_path(ini()));
    // Goes through the whole range instead of stopping at the first gap, because deleting a group
    // leaves its number free. A group whose file cannot be opened or is not accepted by read_group
    // is left out of memory, while its line stays in the profile.
    for (int n = 1; n <= max_groups; ++n) {
        const auto path = p.value("Groups", "Group" + std::to_string(n));
        if (!path) continue;
        std::vector<unsigned char> bytes;
        if (!read_bytes(*path, bytes)) continue;
        if (auto g = read_group(bytes)) st.groups.push_back({n, *path, std::move(*g)});
    }
}

// Ignores case and gives the first match, or -1.
int find_group(const State& st, std::string_view name) {
    for (std::size_t i = 0; i < st.groups.size(); ++i)
        if (equal_nocase(st.groups[i].group.name, name)) return static_cast<int>(i);
    return -1;
}

// A file name of up to eight letters and digits from the group's name, made unique.
std::string new_group_path(const State& st, std::string_view name) {
    std::string stem;
    for (char c : name)
        if (std::isalnum(static_cast<unsigned char>(c)) && stem.size() < 8)
            stem += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem.empty()) stem = "GROUP";
    const std::string dir = current_system().windows_directory() + "\\";
    // Tries the plain stem, then numbered ones, shortening the stem so the result stays within
    // eight characters: VENDAXKI, then VENDAXK1, and from the tenth try on VENDAX10.
    for (int k = 0;; ++k) {
        std::string candidate = stem;
        if (k > 0) {
            const std::string suffix = std::to_string(k);
            candidate = stem.substr(0, 8 - std::min<std::size_t>(suffix.size(), 7)) + suffix;
        }
        const std::string path = dir + candidate + ".GRP";
        // A name is refused when an open group uses it or a file has it. A PROGMAN.INI line alone
        // does not block it, which lets create_group arrive at the same path again after an
        // interrupted creation.
        const bool taken = std::any_of(st.groups.begin(), st.groups.end(), [&](const OpenGroup& g) {
            return equal_nocase(g.path, path);
        });
        if (!taken && dos::access(path.c_str(), 0) != 0) return path;
    }
}

// Lays items out four to a row, 72 apart across and 64 down: index 5 lands in the second column of
// the second row, at x = 88 and y = 80.
void position_of(std::size_t index, GroupItem& item) {
    item.x = static_cast<int>(16 + 72 * (index % 4));
    item.y = static_cast<int>(16 + 64 * (index / 4));
}

// The numbers of an Order= line.
std::vector<std::string> order_of(const Profile& p) {
    std::vector<std::string> numbers;
    const std::string order = p.value("Groups", "Order").value_or("");
    std::size_t at = 0;
    while (at < order.size()) {
        // After the last number find gives npos, which min turns into the end of the string.
        // Repeated blanks produce empty pieces and are skipped, so "1  3" gives 1 and 3.
        const auto end = std::min(order.find(' ', at), order.size());
        if (end > at) numbers.push_back(order.substr(at, end - at));
        at = end + 1;
    }
    return numbers;
}

// A new group is listed in PROGMAN.INI before its file is made, and both files are written
// safely: wherever a creation stops, the next one finds at most its line, whose file is not
// there, and takes that line again, so one group file is listed once.
bool create_group(State& st, const std::vector<std::string>& args) {
    if (args.empty() || args[0].empty()) return false;
    // Creating a group that is already open selects it and succeeds, so a setup program can be run
    // twice without making a second one.
    if (const int i = find_group(st, args[0]); i >= 0) {
        st.active = i;
        st.replace_slot = -1;
        return true;
    }
    auto loaded = Profile::load(profile_path(ini()));
    if (!loaded) return false;
    Profile& p = *loaded;
    OpenGroup g;
    g.path = args.size() > 1 && !args[1].empty() ? args[1] : new_group_path(st, args[0]);
    // An unfinished line has to be looked for before a free number is; the other way round, a
    // repeated creation would list the same path twice.
    for (int n = 1; n <= max_groups && g.number == 0; ++n)
        if (const auto listed = p.value("Groups", "Group" + std::to_string(n));
            listed && equal_nocase(*listed, g.path) && dos::access(g.path.c_str(), 0) != 0)
            g.number = n; // the line of a creation that stopped before its file was made
    const bool listed = g.number != 0;
    // Takes the lowest unused number: with Group1 and Group3 listed, the new group becomes 2. When
    // all 40 are in use the number stays 0 and the creation fails with nothing written.
    for (int n = 1; n <= max_groups && g.number == 0; ++n)
        if (!p.value("Groups", "Group" + std::to_string(n))) g.number = n;
    if (g.number == 0) return false;
    g.group.name = args[0];
    // Each new group is placed a step further along than the one before. With two groups open, n
    // is 2, so the window runs from 52, 52 to 412, 272 and its icon goes to x = 152.
    const int n = static_cast<int>(st.groups.size());
    g.group.left = 20 + 16 * n;
    g.group.top = 20 + 16 * n;
    g.group.right = g.group.left + 360;
    g.group.bottom = g.group.top + 220;
    g.group.min_x = 8 + 72 * n;
    g.group.min_y = 360;
    const std::string number = std::to_string(g.number);
    // Kept from before the change below, so that a failed save can put the old order back.
    const auto order_before = p.value("Groups", "Order");
    if (!listed) {
        p.set("Groups", "Group" + number, g.path);
        const auto order = order_of(p);
        // Order is extended only where the profile already has one, and a number it already
        // contains is not added again.
        if (p.value("Groups", "Order") &&
            std::find(order.begin(), order.end(), number) == order.end())
            p.set("Groups", "Order", *p.value("Groups", "Order") + " " + number);
        if (!p.write(profile_path(ini()))) return false;
    }
    if (!save(g)) {
        // No group without its file: the line goes again (should that fail too, the next
        // creation takes the line).
        if (!listed) {
            p.remove_key("Groups", "Group" + number);
            if (order_before) p.set("Groups", "Order", *order_before);
            p.write(profile_path(ini()));
        }
        return false;
    }
    // g is moved from here, so nothing below may use it; the new group is reached through its
    // index.
    st.groups.push_back(std::move(g));
    st.active = static_cast<int>(st.groups.size()) - 1;
    st.replace_slot = -1;
    return true;
}

bool show_group(State& st, const std::vector<std::string>& args) {
    if (args.size() < 2) return false;
    const int i = find_group(st, args[0]);
    if (i < 0) return false;
    // The whole argument has to be a number from 0 to 8. For "3x" end stops at the x, and the
    // active group stays as it was.
    char* end = nullptr;
    const long show = std::strtol(args[1].c_str(), &end, 10);
    if (*end != '\0' || show < 0 || show > 8) return false;
    st.active = i;
    return true;
}

// Ignores case. Of several items with the same caption, the first is found.
int find_item(const Group& g, std::string_view name) {
    for (std::size_t i = 0; i < g.items.size(); ++i)
        if (equal_nocase(g.items[i].name, name)) return static_cast<int>(i);
    return -1;
}

// Cuts at the first blank before looking for the path, so that a path among the arguments does not
// matter, and drops the path before looking for a dot, so that a dot in a directory name does not
// cut the name short. "C:\MY.DIR\CALC.EXE C:\A.TXT" becomes "Calc".
std::string default_name(const std::string& command) {
    std::string program = command.substr(0, command.find(' '));
    const auto slash = program.find_last_of("\\:");
    if (slash != std::string::npos) program = program.substr(slash + 1);
    program = program.substr(0, program.find('.'));
    std::string name;
    for (std::size_t i = 0; i < program.size(); ++i)
        name += static_cast<char>(i == 0 ? std::toupper(static_cast<unsigned char>(program[i]))
                                         : std::tolower(static_cast<unsigned char>(program[i])));
    return name;
}

// Needs an active group and a command line; the other arguments are optional and go by position,
// an empty one counting as not given where a default exists.
bool add_item(State& st, const std::vector<std::string>& args) {
    if (st.active < 0 || args.empty() || args[0].empty()) return false;
    OpenGroup& g = st.groups[static_cast<std::size_t>(st.active)];
    GroupItem item;
    item.command = args[0];
    item.name = args.size() > 1 && !args[1].empty() ? args[1] : default_name(args[0]);
    item.icon_path = args.size() > 2 && !args[2].empty()
                         ? args[2]
                         : item.command.substr(0, item.command.find(' '));
    if (args.size() > 3 && !args[3].empty())
        item.icon_index = static_cast<std::uint16_t>(std::atoi(args[3].c_str()));
    if (args.size() > 6) item.directory = args[6];
    if (args.size() > 8 && !args[8].empty()) item.minimized = std::atoi(args[8].c_str()) != 0;
    std::size_t at = g.group.items.size();
    // A pending replacement wins over coordinates given in the command. The slot may equal the
    // item count, which happens when the last item was the one replaced: taking index 2 out of
    // three items leaves two, and the new one goes in at 2.
    if (st.replace_slot >= 0 && static_cast<std::size_t>(st.replace_slot) <= g.group.items.size()) {
        at = static_cast<std::size_t>(st.replace_slot);
        item.x = st.replaced_place.x;
        item.y = st.replaced_place.y;
    } else if (args.size() > 5 && !args[4].empty() && !args[5].empty()) {
        item.x = std::atoi(args[4].c_str());
        item.y = std::atoi(args[5].c_str());
    } else {
        position_of(at, item);
    }
    // Cleared before the size check, so a replacement slot serves one AddItem even when that item
    // is then refused.
    st.replace_slot = -1;
    g.group.items.insert(g.group.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
    // Only the finished group shows whether its offsets still fit in a word, so the item is put in
    // first and taken out again if they do not. The file is not touched in that case.
    if (!group_fits(g.group)) {
        g.group.items.erase(g.group.items.begin() + static_cast<std::ptrdiff_t>(at));
        return false;
    }
    return save(g);
}

bool delete_item(State& st, const std::vector<std::string>& args, bool replace) {
    if (st.active < 0 || args.empty()) return false;
    OpenGroup& g = st.groups[static_cast<std::size_t>(st.active)];
    const int i = find_item(g.group, args[0]);
    if (i < 0) return false;
    // The copy has to be made before the erase below, which shifts the later items down onto this
    // index.
    if (replace) {
        st.replace_slot = i;
        st.replaced_place = g.group.items[static_cast<std::size_t>(i)];
    }
    g.group.items.erase(g.group.items.begin() + i);
    return save(g);
}

bool delete_group(State& st, const std::vector<std::string>& args) {
    if (args.empty()) return false;
    const int i = find_group(st, args[0]);
    if (i < 0) return false;
    auto loaded = Profile::load(profile_path(ini()));
    if (!loaded) return false;
    Profile& p = *loaded;
    // The line goes before the file does, so stopping in between leaves a file that load_groups
    // does not look at, not a line pointing to nothing.
    p.remove_key("Groups", "Group" + std::to_string(st.groups[static_cast<std::size_t>(i)].number));
    p.write(profile_path(ini()));
    dos::unlink(st.groups[static_cast<std::size_t>(i)].path.c_str());
    st.groups.erase(st.groups.begin() + i);
    // Groups behind the erased one have moved down, so an old index could mean another group. Item
    // commands are refused until a group is created or shown.
    st.active = -1;
    return true;
}

// Command names ignore case. An unknown name counts as a failure, which ends the rest of the
// string.
bool execute(State& st, const ProgmanCommand& c) {
    if (equal_nocase(c.name, "CreateGroup")) return create_group(st, c.args);
    if (equal_nocase(c.name, "ShowGroup")) return show_group(st, c.args);
    if (equal_nocase(c.name, "AddItem")) return add_item(st, c.args);
    if (equal_nocase(c.name, "ReplaceItem")) return delete_item(st, c.args, true);
    if (equal_nocase(c.name, "DeleteItem")) return delete_item(st, c.args, false);
    if (equal_nocase(c.name, "DeleteGroup")) return delete_group(st, c.args);
    return false;
}

LRESULT progman_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    auto& s = current_system();
    switch (message) {
    case WM_DDE_INITIATE: {
        char app[64] = {}, topic[64] = {};
        GlobalGetAtomName(LOWORD(lparam), app, sizeof app);
        GlobalGetAtomName(HIWORD(lparam), topic, sizeof topic);
        // A zero atom is a wildcard for any application or topic. Otherwise both names must match,
        // and a conversation started by this very window gets no answer.
        const bool app_ok = LOWORD(lparam) == 0 || equal_nocase(app, "PROGMAN");
        const bool topic_ok = HIWORD(lparam) == 0 || equal_nocase(topic, "PROGMAN");
        if (!app_ok || !topic_ok || wparam == hwnd) return 0;
        SendMessage(static_cast<HWND>(wparam), WM_DDE_ACK, hwnd,
                    MAKELPARAM(GlobalAddAtom("PROGMAN"), GlobalAddAtom("PROGMAN")));
        return 0;
    }
    case WM_DDE_EXECUTE: {
        const HGLOBAL block = HIWORD(lparam);
        const char* text = static_cast<const char*>(GlobalLock(block));
        std::string commands;
        // The block's size limits the search for the closing zero, so text without one is not read
        // past the block.
        if (text) commands.assign(text, strnlen(text, GlobalSize(block)));
        bool positive = false;
        if (text && !s.settings().refuse_dde) {
            // Parsing is finished before the first command runs, so a syntax error anywhere means
            // that nothing is carried out. A command that fails while running is different: those
            // before it keep their effect, those after it are skipped, and the answer is negative.
            if (auto parsed = parse_progman_commands(commands)) {
                positive = true;
                State& st = state_of(s, hwnd);
                for (const auto& c : *parsed)
                    if (!execute(st, c)) {
                        positive = false;
                        break;
                    }
            }
        }
        if (text) GlobalUnlock(block);
        s.record(DdeEvent{commands, positive});
        // The answer hands the block back to the sender, which needs the handle to know which
        // request is meant and to free the memory.
        PostMessage(static_cast<HWND>(wparam), WM_DDE_ACK, hwnd,
                    MAKELPARAM(positive ? DDE_FACK : 0, block));
        return 0;
    }
    case WM_DDE_TERMINATE:
        // A DDE conversation ends with each side posting this message, so the sender gets one
        // back.
        PostMessage(static_cast<HWND>(wparam), WM_DDE_TERMINATE, hwnd, 0);
        return 0;
    default: return DefWindowProc(hwnd, message, wparam, lparam);
    }
}

} // namespace

// Accepts one or more bracketed commands with optional arguments, and gives nullopt for blank text
// or any syntax error. "[CreateGroup(Tools)][AddItem(C:\A.EXE, A)]" gives two commands, the first
// with the argument Tools, the second with C:\A.EXE and A.
std::optional<std::vector<ProgmanCommand>> parse_progman_commands(std::string_view text) {
    std::vector<ProgmanCommand> commands;
    std::size_t i = 0;
    auto skip = [&] {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
    };
    skip();
    if (i == text.size()) return std::nullopt;
    while (i < text.size()) {
        if (text[i] != '[') return std::nullopt;
        ++i;
        skip();
        ProgmanCommand c;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i]))))
            c.name += text[i++];
        if (c.name.empty()) return std::nullopt;
        skip();
        if (i < text.size() && text[i] == '(') {
            ++i;
            std::string arg;
            // was_quoted outlasts the closing quote until the argument ends, so that blanks from
            // inside the quotes are not trimmed with the rest.
            bool quoted = false, was_quoted = false;
            while (true) {
                if (i >= text.size()) return std::nullopt;
                const char ch = text[i++];
                // Between quotes, commas, parentheses and brackets are plain text: "a, b" is one
                // argument.
                if (quoted) {
                    if (ch == '"')
                        quoted = false;
                    else
                        arg += ch;
                    continue;
                }
                if (ch == '"') {
                    // A quoted argument is the text between the quotes; blanks around go.
                    if (arg.find_first_not_of(" \t") == std::string::npos) arg.clear();
                    quoted = was_quoted = true;
                    continue;
                }
                if (was_quoted && std::isspace(static_cast<unsigned char>(ch))) continue;
                if (ch == ',' || ch == ')') {
                    std::string_view a(arg);
                    if (!was_quoted) {
                        while (!a.empty() && std::isspace(static_cast<unsigned char>(a.front())))
                            a.remove_prefix(1);
                        while (!a.empty() && std::isspace(static_cast<unsigned char>(a.back())))
                            a.remove_suffix(1);
                    }
                    // a is a view into arg, so the copy must be made before arg is cleared.
                    c.args.emplace_back(a);
                    arg.clear();
                    was_quoted = false;
                    if (ch == ')') break;
                    continue;
                }
                arg += ch;
            }
            // Empty parentheses leave one empty argument behind, which is dropped so that "()"
            // means the same as no parentheses. Empty arguments among several stay, since they
            // hold their positions.
            if (c.args.size() == 1 && c.args[0].empty()) c.args.clear();
            skip();
        }
        if (i >= text.size() || text[i] != ']') return std::nullopt;
        ++i;
        skip();
        commands.push_back(std::move(c));
    }
    return commands;
}

HWND start_program_manager(System& s) {
    const HTASK task = s.start_task("PROGMAN", s.windows_directory());
    System::TaskSwitch as(s, task);
    WNDCLASS wc{};
    wc.lpfnWndProc = progman_proc;
    wc.lpszClassName = class_name;
    wc.hInstance = 0;
    RegisterClass(&wc);
    const HWND main =
        CreateWindow(class_name, "Program Manager", WS_OVERLAPPEDWINDOW, 0, 0,
                     s.settings().screen_width, s.settings().screen_height, 0, 0, 0, nullptr);
    // The State belongs to the window, so the groups can be loaded only once it exists. If it
    // could not be created, 0 is returned and no group file is read.
    if (main) {
        State& st = state_of(s, main);
        load_groups(st);
    }
    return main;
}

} // namespace win16
