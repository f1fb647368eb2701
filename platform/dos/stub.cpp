/*
 * Turns stub files into Stub records and back. The two makers write the fixed first line and then
 * the key lines; parse_stub takes such text apart line by line, with number and valid_program_name
 * judging the values. Keys are gathered in optionals and weighed against each other only after the
 * last line, so their order does not matter.
 */
#include "platform/dos/stub.h"

#include "platform/dos/text.h"

#include <charconv>
#include <cstdio>

namespace dos {

namespace {

// Strict: the whole text has to be digits of one base. "0x0120" loses its prefix and gives 288;
// "1.2" stops at the dot and fails, and a bare "0x" stops at the x.
std::optional<unsigned> number(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool valid_program_name(std::string_view name) {
    if (name.empty()) return false;
    // The cast keeps bytes from 0x80 up from turning negative, and so counting as control
    // characters, where char is signed.
    for (const char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == '=') return false;
    return true;
}

} // namespace

std::string program_stub(std::string_view name) {
    return std::string(stub_magic) + "\r\nprogram=" + lower(name) + "\r\n";
}

std::string driver_stub(std::string_view name, unsigned version) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%04X", version);
    return std::string(stub_magic) + "\r\ndriver=" + lower(name) + "\r\nversion=" + text + "\r\n";
}

std::optional<Stub> parse_stub(std::string_view contents) {
    if (contents.size() > stub_max_size) return std::nullopt;
    std::optional<std::string> program, driver;
    std::optional<unsigned> version;
    bool first = true;
    while (!contents.empty()) {
        const auto end = contents.find('\n');
        std::string_view line = contents.substr(0, end);
        contents.remove_prefix(end == std::string_view::npos ? contents.size() : end + 1);
        if (first) {
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line != stub_magic) return std::nullopt;
            first = false;
            continue;
        }
        line = trim(line);
        if (line.empty() || line.front() == ';') continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string key = lower(trim(line.substr(0, equals)));
        const std::string_view value = trim(line.substr(equals + 1));
        // A repeated key fails its "not set yet" test and falls through to the last branch, like
        // an unknown key or a bad value: one such line refuses the whole file.
        if (key == "program" && !program && valid_program_name(value)) {
            program = lower(value);
        } else if (key == "driver" && !driver && valid_program_name(value)) {
            driver = lower(value);
        } else if (key == "version" && !version && number(value)) {
            version = number(value);
        } else {
            return std::nullopt;
        }
    }
    // Still set only when the contents were empty, since the loop then never ran.
    if (first) return std::nullopt;
    if (program && !driver && !version) return Stub{Stub::Kind::Program, *program, 0};
    if (driver && !program && version && *version <= 0xFFFF)
        return Stub{Stub::Kind::Driver, *driver, *version};
    return std::nullopt;
}

} // namespace dos
