// Private and WIN.INI profiles with the Windows 3.1 meanings: a NULL key lists the keys of a
// section, a missing key gives the default, a NULL value deletes the key and a NULL key the
// whole section on writing; a value too long for the buffer is cut to fit.
#include "platform/win16/profile.h"

#include "platform/dos/text.h"

#include "platform/dos/dos.h"
#include "platform/win16/safe_file.h"
#include "platform/win16/system.h"
#include "platform/win16/win16.h"

#include <cstdlib>
#include <cstring>

namespace win16 {

namespace {

using dos::trim;

// "[name]" -> "name"; nullopt for other lines.
std::optional<std::string_view> header_name(std::string_view line) {
    // An indented header counts too, and whatever follows the first ']' is ignored: "  [Fonts] x"
    // gives "Fonts".
    line = trim(line);
    if (line.size() < 2 || line.front() != '[') return std::nullopt;
    const auto close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return trim(line.substr(1, close - 1));
}

// "key=value" -> key; nullopt for comments and lines without '='.
std::optional<std::string_view> key_name(std::string_view line) {
    const auto t = trim(line);
    // A line that starts with '[' is never a key, even with an '=' in it, so "[a=b]" can only be a
    // header.
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    return trim(line.substr(0, eq));
}

} // namespace

// Splits at '\n' and drops one '\r' before it. A final newline adds no empty line: "a\nb\n" gives
// two lines, and text() puts the same text together again. A last line without a newline gains one
// there.
Profile Profile::parse(std::string_view text) {
    Profile p;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        p.lines_.push_back(std::move(line));
        start = end + 1;
    }
    return p;
}

std::optional<Profile> Profile::load(const std::string& dos_path) {
    // Loaded to be changed: what an interrupted write of it left is settled first.
    recover_file(dos_path);
    return read_text(dos_path);
}

// Keeps two cases apart: a missing file is an empty profile, while one that does not open or fails
// midway is nullopt. load() passes the nullopt on, so a change can be called off; read() turns it
// into an empty profile.
std::optional<Profile> Profile::read_text(const std::string& dos_path) {
    if (dos::access(dos_path.c_str(), 0) != 0) return Profile{};
    dos::File* f = dos::fopen(dos_path.c_str(), "rt");
    if (!f) return std::nullopt;
    std::string text;
    char chunk[512];
    // A line longer than the chunk arrives in pieces of at most 511 characters. They join up again
    // here, because lines are split only afterwards, in parse().
    while (dos::fgets(chunk, sizeof chunk, f))
        text += chunk;
    // Asked before fclose, as the stream must not be used after it.
    const bool failed = dos::ferror(f) != 0;
    dos::fclose(f);
    if (failed) return std::nullopt;
    return parse(text);
}

Profile Profile::read(const std::string& dos_path) {
    return read_text(readable_path(dos_path)).value_or(Profile{});
}

std::string Profile::text() const {
    std::string out;
    for (const auto& l : lines_)
        out += l + "\n";
    return out;
}

bool Profile::write(const std::string& dos_path) const {
    return rewrite_file(dos_path, text(), true);
}

// The first match wins: when a section name stands in the file twice, lookups and changes reach
// only the first one.
int Profile::find_section(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (auto h = header_name(lines_[i]); h && equal_nocase(*h, trim(section)))
            return static_cast<int>(i);
    return -1;
}

// Index one past the section's last line: the next header, or lines_.size() for the last section.
// Comments and blank lines before the next header still belong to this section.
int Profile::section_end(int start) const {
    std::size_t i = static_cast<std::size_t>(start) + 1;
    while (i < lines_.size() && !header_name(lines_[i]))
        ++i;
    return static_cast<int>(i);
}

// The search stays between this header and the next, so the same key in another section is not
// found. The index returned counts from the start of lines_, not from the header.
int Profile::find_key(int start, std::string_view key) const {
    const int end = section_end(start);
    for (int i = start + 1; i < end; ++i)
        if (auto k = key_name(lines_[static_cast<std::size_t>(i)]);
            k && equal_nocase(*k, trim(key)))
            return i;
    return -1;
}

std::optional<std::string> Profile::value(std::string_view section, std::string_view key) const {
    const int s = find_section(section);
    if (s < 0) return std::nullopt;
    const int k = find_key(s, key);
    if (k < 0) return std::nullopt;
    const std::string& line = lines_[static_cast<std::size_t>(k)];
    // Only the first '=' separates, so "path = a=b" gives "a=b". A line "path=" gives an empty
    // string, which callers can tell from nullopt for a missing key.
    return std::string(trim(std::string_view(line).substr(line.find('=') + 1)));
}

// Keys come in file order, a repeated key as often as it stands there. An unknown section gives an
// empty list, just like a section without keys.
std::vector<std::string> Profile::keys(std::string_view section) const {
    std::vector<std::string> found;
    const int s = find_section(section);
    if (s < 0) return found;
    const int end = section_end(s);
    for (int i = s + 1; i < end; ++i)
        if (auto k = key_name(lines_[static_cast<std::size_t>(i)])) found.emplace_back(*k);
    return found;
}

std::vector<std::string> Profile::sections() const {
    std::vector<std::string> found;
    for (const auto& l : lines_)
        if (auto h = header_name(l)) found.emplace_back(*h);
    return found;
}

void Profile::set(std::string_view section, std::string_view key, std::string_view value) {
    std::string line = std::string(trim(key)) + "=" + std::string(value);
    int s = find_section(section);
    if (s < 0) {
        // A new section is set off by one blank line, unless the file is empty or already ends in
        // a blank line.
        if (!lines_.empty() && !trim(lines_.back()).empty()) lines_.emplace_back();
        lines_.push_back("[" + std::string(trim(section)) + "]");
        lines_.push_back(std::move(line));
        return;
    }
    if (const int k = find_key(s, key); k >= 0) {
        // The whole line is replaced, so the key takes the caller's spelling and any blanks around
        // the old '=' go.
        lines_[static_cast<std::size_t>(k)] = std::move(line);
        return;
    }
    // After the section's last non-blank line, so the blank line before the next header stays.
    int at = section_end(s);
    // The bound at - 1 > s keeps the header itself out of the walk. With the header at 0, "a=1" at
    // 1, a blank at 2 and the next header at 3, at goes from 3 to 2; in an empty section it ends
    // at s + 1, right below the header.
    while (at - 1 > s && trim(lines_[static_cast<std::size_t>(at - 1)]).empty())
        --at;
    lines_.insert(lines_.begin() + at, std::move(line));
}

void Profile::remove_key(std::string_view section, std::string_view key) {
    const int s = find_section(section);
    if (s < 0) return;
    if (const int k = find_key(s, key); k >= 0) lines_.erase(lines_.begin() + k);
}

void Profile::remove_section(std::string_view section) {
    const int s = find_section(section);
    if (s < 0) return;
    // Everything up to the next header goes, comments and blank lines included. A second section
    // of the same name stays.
    lines_.erase(lines_.begin() + s, lines_.begin() + section_end(s));
}

std::string profile_path(std::string_view file) {
    if (file.find('\\') != std::string_view::npos || file.find(':') != std::string_view::npos)
        return std::string(file);
    return current_system().windows_directory() + "\\" + std::string(file);
}

namespace {

int copy_cut(std::string_view text, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // One place is kept for the NUL, and the result does not count it: "HELLO" into a buffer of 4
    // stores "HEL" and returns 3.
    const auto n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// The keys one after another, each NUL-terminated, and one more NUL; what does not fit is cut
// and the list still ends in two NULs.
int copy_list(const std::vector<std::string>& names, LPSTR buffer, int size) {
    if (!buffer || size <= 0) return 0;
    // One byte has no room for the two NULs that end a list.
    if (size == 1) {
        buffer[0] = '\0';
        return 0;
    }
    int at = 0;
    for (const auto& name : names) {
        for (char c : name) {
            if (at >= size - 2) {
                buffer[at] = '\0';
                buffer[at + 1] = '\0';
                return size - 2;
            }
            buffer[at++] = c;
        }
        if (at >= size - 1) break;
        buffer[at++] = '\0';
    }
    buffer[at] = '\0';
    if (at == size - 1 && at > 0) buffer[at - 1] = '\0';
    // The result counts each name's own NUL but not the closing one: "ab" and "c" in a buffer of
    // 10 give 5.
    return at;
}

} // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, int size,
                            LPCSTR file) {
    // Without a file name the buffer is left untouched, not even emptied.
    if (!file) return 0;
    const Profile p = Profile::read(profile_path(file));
    // The missing section is tested before the key, so it lists the section names whatever the key
    // is.
    if (!section) return copy_list(p.sections(), buffer, size);
    if (!key) return copy_list(p.keys(section), buffer, size);
    // A key that is there with an empty value yields the empty string, not the fallback.
    if (auto v = p.value(section, key)) return copy_cut(*v, buffer, size);
    return copy_cut(fallback ? fallback : "", buffer, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int fallback, LPCSTR file) {
    if (!section || !key || !file) return static_cast<UINT>(fallback);
    const Profile p = Profile::read(profile_path(file));
    const auto v = p.value(section, key);
    if (!v) return static_cast<UINT>(fallback);
    // The fallback serves only a missing key. Digits are read up to the first other character, so
    // "12abc" gives 12 and "abc" gives 0; a negative number wraps into UINT.
    return static_cast<UINT>(std::strtol(v->c_str(), nullptr, 10));
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
    if (!section || !file) return 0;
    const std::string path = profile_path(file);
    auto loaded = Profile::load(path);
    // Nothing is written when the old contents could not be read, since the rewrite would replace
    // them with this one change.
    if (!loaded) return 0;
    Profile& p = *loaded;
    // The key is tested before the value: a NULL key removes the section even when a value is
    // passed.
    if (!key)
        p.remove_section(section);
    else if (!value)
        p.remove_key(section, key);
    else
        p.set(section, key, value);
    return p.write(path) ? 1 : 0;
}

// "WIN.INI" has neither drive nor backslash, so profile_path places it in the Windows directory.
// The other two WIN.INI functions rely on the same.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR fallback, LPSTR buffer, int size) {
    return GetPrivateProfileString(section, key, fallback, buffer, size, "WIN.INI");
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int fallback) {
    return GetPrivateProfileInt(section, key, fallback, "WIN.INI");
}

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
    return WritePrivateProfileString(section, key, value, "WIN.INI");
}

} // namespace win16
