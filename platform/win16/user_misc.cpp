// USER's global atoms, cursors and icons, system metrics, rectangles and text services.
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace win16 {

namespace {

System& sys() {
    return current_system();
}

// "#123" and MAKEINTATOM names are integer atoms: their value is the atom, nothing is stored.
bool integer_atom(LPCSTR name, ATOM& atom) {
    if (IS_INTRESOURCE(name)) {
        atom = static_cast<ATOM>(reinterpret_cast<std::uintptr_t>(name));
        return true;
    }
    if (name[0] != '#') return false;
    char* end = nullptr;
    const long v = std::strtol(name + 1, &end, 10);
    // "#123" gives atom 123. "#12x" and "#49152" are refused here and so are treated as ordinary
    // string names.
    if (*end != '\0' || v < 0 || v >= 0xC000) return false;
    atom = static_cast<ATOM>(v);
    return true;
}

// Splits the atom range: integer atoms lie below it, stored strings from here up.
constexpr ATOM first_string_atom = 0xC000;

} // namespace

ATOM GlobalAddAtom(LPCSTR name) {
    if (!name) return 0;
    ATOM atom = 0;
    if (integer_atom(name, atom)) return atom;
    const std::size_t length = std::strlen(name);
    if (length == 0 || length > 255) return 0;
    auto& atoms = sys().atoms;
    for (auto& [a, entry] : atoms) {
        // Names match without regard to case, and the spelling of the first add is kept. Adding
        // "Demo" and then "DEMO" gives one atom with two references.
        if (equal_nocase(entry.name, name)) {
            ++entry.references;
            return a;
        }
    }
    // Takes the lowest free number, so the number of a deleted atom is used again for the next new
    // name.
    ATOM a = first_string_atom;
    while (atoms.contains(a))
        ++a;
    atoms[a] = AtomEntry{name, 1};
    return a;
}

// Returns 0 on success and the atom itself when it isn't in the table. Integer atoms have no entry
// or count, so deleting one succeeds and does nothing.
ATOM GlobalDeleteAtom(ATOM atom) {
    if (atom < first_string_atom) return 0;
    auto& atoms = sys().atoms;
    auto it = atoms.find(atom);
    if (it == atoms.end()) return atom;
    // The name goes only with its last reference; one added twice has to be deleted twice.
    if (--it->second.references == 0) atoms.erase(it);
    return 0;
}

ATOM GlobalFindAtom(LPCSTR name) {
    if (!name) return 0;
    ATOM atom = 0;
    if (integer_atom(name, atom)) return atom;
    for (const auto& [a, entry] : sys().atoms)
        if (equal_nocase(entry.name, name)) return a;
    return 0;
}

UINT GlobalGetAtomName(ATOM atom, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    std::string name;
    if (atom < first_string_atom) {
        if (atom == 0) return 0;
        // Integer atoms get their text rebuilt from the number: 123 reads as "#123".
        name = "#" + std::to_string(atom);
    } else {
        auto it = sys().atoms.find(atom);
        if (it == sys().atoms.end()) return 0;
        name = it->second.name;
    }
    // One byte is kept for the terminator. With a size of 4, "#123" is cut to "#12" and the result
    // is 3.
    const auto n = std::min<std::size_t>(name.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, name.data(), n);
    buffer[n] = '\0';
    return static_cast<UINT>(n);
}

// ---- Cursors and icons -------------------------------------------------------------------
// The system's cursors and icons have handles derived from their ids; a module's icon has a
// handle only when its resource script names one.
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    if (!name) return 0;
    if (instance == 0) {
        if (!IS_INTRESOURCE(name)) return 0;
        const auto id = reinterpret_cast<std::uintptr_t>(name);
        // System ids map straight onto handles from 0x7000: 32514 becomes 0x7002. An id outside
        // the range gives 0.
        return id >= 32512 && id <= 32650 ? static_cast<HCURSOR>(0x7000 + (id - 32512)) : 0;
    }
    Module* m = sys().module(instance);
    if (!m || !m->resources || !m->resources->cursors.contains(resource_key(name))) return 0;
    // The handle is 0x7800 plus the cursor's position among the module's cursors, so the third one
    // gets 0x7802. Loading the same name again gives the same handle.
    return static_cast<HCURSOR>(0x7800 +
                                std::distance(m->resources->cursors.begin(),
                                              m->resources->cursors.find(resource_key(name))));
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    if (!name) return 0;
    if (instance == 0) {
        if (!IS_INTRESOURCE(name)) return 0;
        const auto id = reinterpret_cast<std::uintptr_t>(name);
        return id >= 32512 && id <= 32516 ? static_cast<HICON>(0x6000 + (id - 32512)) : 0;
    }
    Module* m = sys().module(instance);
    if (!m || !m->resources) return 0;
    auto it = m->resources->icons.find(resource_key(name));
    if (it == m->resources->icons.end()) return 0;
    // As for cursors, the position among the module's icons makes the handle, here from 0x6800.
    return static_cast<HICON>(0x6800 + std::distance(m->resources->icons.begin(), it));
}

HCURSOR SetCursor(HCURSOR cursor) {
    auto& s = sys();
    const HCURSOR previous = s.cursor();
    s.set_cursor(cursor);
    // Each call is logged, even one that sets 0 or the cursor already shown.
    s.cursor_history().push_back(cursor);
    return previous;
}

int GetSystemMetrics(int index) {
    const auto& st = sys().settings();
    switch (index) {
    case SM_CXSCREEN: return st.screen_width;
    case SM_CYSCREEN: return st.screen_height;
    case SM_CXVSCROLL: return 17;
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER: return 1;
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: return 4;
    case SM_CYDLGFRAME: return 4;
    case SM_CXICON: return 32;
    case SM_CYICON: return 32;
    case SM_CXCURSOR: return 32;
    case SM_CYCURSOR: return 32;
    case SM_CYMENU: return 18;
    case SM_CXFULLSCREEN: return st.screen_width;
    // The height less the caption of 20, the same number SM_CYCAPTION answers: 480 leaves 460.
    case SM_CYFULLSCREEN: return st.screen_height - 20;
    default: return 0;
    }
}

void SetRect(RECT* rect, int left, int top, int right, int bottom) {
    if (rect) *rect = {left, top, right, bottom};
}

void OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect) return;
    rect->left += dx;
    rect->right += dx;
    rect->top += dy;
    rect->bottom += dy;
}

// ---- Text -----------------------------------------------------------------------------------
int lstrcmp(LPCSTR a, LPCSTR b) {
    // Null counts as an empty string. strcmp promises only the sign of its result, so it is
    // reduced to -1, 0 or 1.
    const int r = std::strcmp(a ? a : "", b ? b : "");
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
    a = a ? a : "";
    b = b ? b : "";
    while (true) {
        // The cast keeps characters above 127 from reaching tolower as negative values, for which
        // its behaviour is undefined.
        const int x = std::tolower(static_cast<unsigned char>(*a));
        const int y = std::tolower(static_cast<unsigned char>(*b));
        if (x != y) return x < y ? -1 : 1;
        // Both characters are equal at this point, so a zero means both strings ended together. If
        // one ends earlier, its zero differs from the other's character and the shorter string
        // compares as less.
        if (x == 0) return 0;
        ++a;
        ++b;
    }
}

// Windows' formatter writes at most 1024 characters.
int wvsprintf(LPSTR buffer, LPCSTR format, std::va_list args) {
    if (!buffer || !format) return 0;
    // Room for 1024 characters and the terminator. Formatting here first also lets an argument
    // point into the caller's buffer, which is written only afterwards.
    char out[1025];
    const int n = std::vsnprintf(out, sizeof out, format, args);
    if (n < 0) {
        buffer[0] = '\0';
        return 0;
    }
    // vsnprintf returns the length the whole text would have had, so a text of 1500 characters has
    // to be brought down to the 1024 that were written. The caller's buffer needs room for these
    // and a terminator.
    const auto kept = std::min<std::size_t>(static_cast<std::size_t>(n), 1024);
    std::memcpy(buffer, out, kept);
    buffer[kept] = '\0';
    return static_cast<int>(kept);
}

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    std::va_list args;
    va_start(args, format);
    const int n = wvsprintf(buffer, format, args);
    va_end(args);
    return n;
}

} // namespace win16
