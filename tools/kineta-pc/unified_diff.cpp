#include "tools/kineta-pc/unified_diff.h"

#include "platform/conio/screen_dump.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <vector>

namespace launcher {

namespace {

using Lines = std::vector<std::string_view>;
using Diff = dtl::Diff<std::string_view, Lines>;
using Line = std::pair<std::string_view, dtl::elemInfo>; // a line and what became of it

// Each line with its line feed, so that a last line without one differs from the same line
// with one, as it does for `patch`.
Lines split_lines(std::string_view text) {
    Lines lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::size_t length = end == std::string_view::npos ? text.size() : end + 1;
        lines.push_back(text.substr(0, length));
        text.remove_prefix(length);
    }
    return lines;
}

void append_cp437(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80)
            out += c;
        else
            out += conio::cp437_to_utf8(byte);
    }
}

void append_line(std::string& out, char mark, std::string_view line) {
    out += mark;
    append_cp437(out, line);
    if (line.empty() || line.back() != '\n') out += "\n\\ No newline at end of file\n";
}

void append_lines(std::string& out, const std::vector<Line>& lines) {
    for (const auto& [line, info] : lines) {
        const char mark = info.type == dtl::SES_ADD      ? '+'
                          : info.type == dtl::SES_DELETE ? '-'
                                                         : ' ';
        append_line(out, mark, line);
    }
}

// A range of one line is its number alone; a range of none starts at the line before it (0
// for an empty file), where the library numbers it from the line after.
std::string range(long long start, long long count) {
    if (count == 1) return std::to_string(start);
    if (count == 0) start = std::max(0LL, start - 1);
    return std::to_string(start) + "," + std::to_string(count);
}

bool fits(const std::optional<std::string>& side) {
    return !side || (side->size() <= max_diff_bytes && is_text(*side));
}

} // namespace

bool is_text(std::string_view bytes) {
    return std::none_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\f' && byte != '\r' &&
               byte != 0x1A;
    });
}

std::optional<std::string> unified_diff(std::string_view path,
                                        const std::optional<std::string>& before,
                                        const std::optional<std::string>& after) {
    if (!fits(before) || !fits(after)) return std::nullopt;
    const std::string_view old_text = before ? std::string_view(*before) : std::string_view();
    const std::string_view new_text = after ? std::string_view(*after) : std::string_view();
    if (old_text == new_text) return std::nullopt;

    Diff diff(split_lines(old_text), split_lines(new_text));
    diff.compose();
    diff.composeUnifiedHunks();

    std::string out = "--- ";
    append_cp437(out, before ? path : "/dev/null");
    out += "\n+++ ";
    append_cp437(out, after ? path : "/dev/null");
    out += "\n";
    for (const auto& hunk : diff.getUniHunks()) {
        out += "@@ -" + range(hunk.a, hunk.b) + " +" + range(hunk.c, hunk.d) + " @@\n";
        append_lines(out, hunk.common[0]);
        append_lines(out, hunk.change);
        append_lines(out, hunk.common[1]);
    }
    return out;
}

} // namespace launcher
