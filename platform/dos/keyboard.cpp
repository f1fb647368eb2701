/*
 * Turns key script text into a list of keys, and keys back into their names. parse_key_script
 * walks the text once and splits it at blanks: quoted text gives one key per character, and other
 * tokens go through parse_token. The first error drops the keys gathered so far and leaves a
 * KeyScriptError that says where the bad token is. One table of names serves both directions,
 * through named_key and key_name.
 */
#include "platform/dos/keyboard.h"

#include <array>
#include <charconv>

namespace dos {

namespace {

struct Named {
    std::string_view name;
    Key key;
};

constexpr Key character(std::uint8_t code, std::uint8_t scan_code) {
    return {Key::Kind::Character, code, scan_code, 0};
}
// Code 0 tells nothing apart here, so key_name compares these keys by scan code.
constexpr Key extended(std::uint8_t scan_code) {
    return {Key::Kind::Extended, 0, scan_code, 0};
}

// A name must be longer than one character, hold no blank and not start with '#', or
// parse_key_script and parse_token would take it for something else. Keep the size in step with
// the entries: too few would leave entries with an empty name.
constexpr std::array<Named, 26> names{{
    {"Enter", character(0x0D, 0x1C)},
    {"Esc", character(0x1B, 0x01)},
    {"Tab", character(0x09, 0x0F)},
    {"Space", character(0x20, 0x39)},
    {"Backspace", character(0x08, 0x0E)},
    {"F1", extended(0x3B)},
    {"F2", extended(0x3C)},
    {"F3", extended(0x3D)},
    {"F4", extended(0x3E)},
    {"F5", extended(0x3F)},
    {"F6", extended(0x40)},
    {"F7", extended(0x41)},
    {"F8", extended(0x42)},
    {"F9", extended(0x43)},
    {"F10", extended(0x44)},
    {"Up", extended(scan::Up)},
    {"Down", extended(scan::Down)},
    {"Left", extended(scan::Left)},
    {"Right", extended(scan::Right)},
    {"Home", extended(scan::Home)},
    {"End", extended(scan::End)},
    {"PgUp", extended(scan::PgUp)},
    {"PgDn", extended(scan::PgDn)},
    {"Ins", extended(scan::Ins)},
    {"Delete", extended(scan::Delete)},
    {"Alt+F4", extended(scan::AltF4)},
}};

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// ESC, DEL, NUL and the other codes a terminal would act on: a script names them instead.
bool control(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for codes below 0x20
    // without the cast.
    const auto code = static_cast<unsigned char>(c);
    return (code < 0x20 && !blank(c)) || code == 0x7F;
}

// Digits of `text` in `base`, at most `limit`.
std::optional<unsigned> number(std::string_view text, int base, unsigned limit) {
    if (text.empty()) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // from_chars stops at the first character that is no digit, so "12x" is caught by the end
    // check, and a number too big for unsigned by ec.
    if (ec != std::errc{} || end != text.data() + text.size() || value > limit) return std::nullopt;
    return value;
}

// One token that is not quoted text: the key, or the reason it is refused.
std::optional<Key> parse_token(std::string_view token, std::string& reason) {
    // Tried before the other forms, so a lone '#' or digit that gets here is that character
    // itself. The token must not be empty, as front() below relies on it.
    if (token.size() == 1) {
        const auto c = static_cast<unsigned char>(token[0]);
        if (c >= 0x80) {
            reason = "not an ASCII character (use #N for other codes)";
            return std::nullopt;
        }
        return character(c, 0);
    }
    if (token.front() == '#') {
        std::string_view digits = token.substr(1);
        std::optional<unsigned> code;
        // "#0x1B" is read in base 16 and gives 27. "#0x" has no digits after the prefix, goes to
        // the decimal branch and is refused at the 'x'.
        if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            code = number(digits.substr(2), 16, 0xFF);
        else
            code = number(digits, 10, 0xFF);
        if (!code) {
            reason = "raw code must be #0 to #255 or #0x00 to #0xFF";
            return std::nullopt;
        }
        return character(static_cast<std::uint8_t>(*code), 0);
    }
    if (token.size() > 6 && iequals(token.substr(0, 6), "Click:")) {
        const auto control = number(token.substr(6), 10, 0xFFFF);
        if (!control) {
            reason = "control id must be a number from 0 to 65535";
            return std::nullopt;
        }
        return Key{Key::Kind::Click, 0, 0, static_cast<int>(*control)};
    }
    if (iequals(token, "Click:")) {
        reason = "control id must be a number from 0 to 65535";
        return std::nullopt;
    }
    if (const auto key = named_key(token)) return key;
    reason = "unknown key name";
    return std::nullopt;
}

} // namespace

std::optional<Key> named_key(std::string_view name) {
    for (const auto& entry : names)
        if (iequals(entry.name, name)) return entry.key;
    return std::nullopt;
}

// Character keys match by code alone, so "#13", which parses with scan code 0, is still called
// "Enter". A key that is not in the table gives an empty string.
std::string key_name(const Key& key) {
    if (key.kind == Key::Kind::Click) return "Click:" + std::to_string(key.control);
    for (const auto& entry : names)
        if (entry.key.kind == key.kind &&
            (key.kind == Key::Kind::Extended ? entry.key.scan == key.scan
                                             : entry.key.code == key.code))
            return std::string(entry.name);
    return "";
}

std::string KeyScriptError::message() const {
    // A control character is shown by its code, never written to the terminal.
    std::string shown;
    for (char c : token) {
        if (control(c) || c == '\t') {
            constexpr char hex[] = "0123456789ABCDEF";
            // Unsigned, so that both halves index hex within 0 to 15: ESC, 0x1B, is shown as \x1B.
            const auto code = static_cast<unsigned char>(c);
            shown += std::string("\\x") + hex[code >> 4] + hex[code & 0x0F];
        } else {
            shown += c;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + reason +
           " '" + shown + "'";
}

KeyScript parse_key_script(std::string_view text, KeySyntax syntax) {
    KeyScript script;
    std::size_t line = 1;
    std::size_t line_start = 0;
    std::size_t i = 0;
    const auto fail = [&](std::size_t start, std::size_t end, std::string reason) {
        script.keys.clear();
        script.error = KeyScriptError{std::string(text.substr(start, end - start)), start, line,
                                      start - line_start + 1, std::move(reason)};
        return script;
    };
    while (i < text.size()) {
        if (blank(text[i])) {
            // Lines are counted only here, which is enough because no token or quoted text may
            // contain a newline.
            if (text[i] == '\n') {
                ++line;
                line_start = i + 1;
            }
            ++i;
            continue;
        }
        const std::size_t start = i;
        if (control(text[i]))
            return fail(start, start + 1, "control character (use a key name or #N)");
        // Only a '#' with a blank or the end after it opens a comment; "#27" is a raw code.
        if (syntax == KeySyntax::File && text[i] == '#' &&
            (i + 1 == text.size() || blank(text[i + 1]))) {
            // Refused in a comment too: a stray ESC in a key file is a mistake wherever it is.
            for (; i < text.size() && text[i] != '\n'; ++i)
                if (control(text[i]))
                    return fail(i, i + 1, "control character (use a key name or #N)");
            // The newline is left in place for the blank branch to count.
            continue;
        }
        // A quote followed by a blank (or the end) is the quote character itself.
        if (text[i] == '"' && i + 1 < text.size() && !blank(text[i + 1])) {
            const auto close = text.find('"', i + 1);
            const auto newline = text.find('\n', i + 1);
            // The closing quote must be on the same line; otherwise the error covers the text up
            // to the line's end.
            if (close == std::string_view::npos || newline < close) {
                const auto end = newline == std::string_view::npos ? text.size() : newline;
                return fail(start, end, "unterminated quoted text");
            }
            // For "ab"cd the error takes in everything up to the next blank, so the message shows
            // the whole token.
            if (close + 1 < text.size() && !blank(text[close + 1])) {
                std::size_t end = close + 1;
                while (end < text.size() && !blank(text[end]))
                    ++end;
                return fail(start, end, "quoted text must end the token");
            }
            // An empty pair of quotes runs this loop zero times and adds no key.
            for (std::size_t k = i + 1; k < close; ++k) {
                if (control(text[k]))
                    return fail(k, k + 1, "control character (use a key name or #N)");
                const auto c = static_cast<unsigned char>(text[k]);
                // control() lets tabs and other blanks through, so the test below 0x20 is what
                // refuses them inside quotes.
                if (c >= 0x80 || c < 0x20)
                    return fail(start, close + 1,
                                "quoted text holds a character that is not "
                                "printable ASCII (use #N)");
                // A quoted space gets the scan code of the named key Space; the other characters
                // have none, as in parse_token.
                script.keys.push_back(character(c, c == ' ' ? 0x39 : 0));
            }
            i = close + 1;
            continue;
        }
        // The character at start is not blank, so the token has at least one character. A quote
        // further inside it has no special meaning.
        while (i < text.size() && !blank(text[i])) {
            if (control(text[i])) return fail(i, i + 1, "control character (use a key name or #N)");
            ++i;
        }
        std::string reason;
        const auto key = parse_token(text.substr(start, i - start), reason);
        if (!key) return fail(start, i, reason);
        script.keys.push_back(*key);
    }
    return script;
}

} // namespace dos
