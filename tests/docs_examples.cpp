/*
 * Splits Markdown into lines and walks them from fence to fence, turning `console` blocks into
 * commands with their expected output and `file=` blocks into files, while other blocks are
 * stepped over. Line numbers count from 1 and are carried along so that a failure can point at its
 * source. The matching half compares shown lines with printed ones by recursion, first over lines
 * and then within a line. Both halves trim line ends the same way, so trailing blanks never decide
 * a match.
 */
#include "tests/docs_examples.h"

#include <regex>

namespace scenario {

namespace {

std::string_view trim_right(std::string_view text) {
    const auto end = text.find_last_not_of(" \t\r");
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::size_t indent_of(std::string_view line) {
    const auto first = line.find_first_not_of(' ');
    // A line of spaces only counts as indented by its whole length, so the result is always a
    // valid position for substr.
    return first == std::string_view::npos ? line.size() : first;
}

// The line without the block's indentation (a list item's fence is indented).
std::string_view unindent(std::string_view line, std::size_t indent) {
    // The smaller of the two keeps a line that is indented less than its fence from losing text.
    return line.substr(std::min(indent, indent_of(line)));
}

// The examples of one `console` block.
DocExample parse_console(const std::vector<std::string_view>& lines, std::size_t first_line) {
    static const std::regex status(R"(\s#[^\n]*\bexit status (\d+))");
    DocExample example{first_line - 1, {}};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (!line.starts_with("$ ")) {
            if (!example.commands.empty())
                example.commands.back().output.emplace_back(trim_right(line));
            continue;
        }
        DocCommand command;
        command.line = first_line + i;
        std::string text(line.substr(2));
        // The backslash and the newline stay in the text, so the shell does the joining. A
        // backslash on the block's last line has nothing to join and stays as it is.
        while (!text.empty() && text.back() == '\\' && i + 1 < lines.size())
            text += "\n" + std::string(lines[++i]);
        std::smatch found;
        if (std::regex_search(text, found, status)) command.status = std::stoi(found[1]);
        command.command = std::move(text);
        example.commands.push_back(std::move(command));
    }
    // Blank lines after the last output are layout, not output.
    for (DocCommand& command : example.commands)
        while (!command.output.empty() && command.output.back().empty())
            command.output.pop_back();
    return example;
}

// `pattern` against `text`, where "..." stands for any text.
bool line_matches(std::string_view pattern, std::string_view text) {
    const auto dots = pattern.find("...");
    if (dots == std::string_view::npos) return pattern == text;
    if (!text.starts_with(pattern.substr(0, dots))) return false;
    const std::string_view rest = pattern.substr(dots + 3);
    // Starting at `dots` and going up to the size itself lets "..." stand for nothing or for the
    // whole rest. With "bare ..." against "bare x", the empty rest matches only at 6, the end of
    // the text.
    for (std::size_t at = dots; at <= text.size(); ++at)
        if (line_matches(rest, text.substr(at))) return true;
    return false;
}

bool lines_match(const std::vector<std::string>& expected, std::size_t e,
                 const std::vector<std::string>& actual, std::size_t a) {
    if (e == expected.size()) return a == actual.size();
    if (expected[e] == "...") {
        // Zero skipped lines are tried first, then one more each time, up to all that remain.
        for (std::size_t skip = a; skip <= actual.size(); ++skip)
            if (lines_match(expected, e + 1, actual, skip)) return true;
        return false;
    }
    return a < actual.size() && line_matches(expected[e], actual[a]) &&
           lines_match(expected, e + 1, actual, a + 1);
}

} // namespace

DocBlocks find_doc_blocks(std::string_view markdown) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < markdown.size();) {
        const auto end = markdown.find('\n', start);
        lines.push_back(markdown.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? markdown.size() : end + 1;
    }
    DocBlocks blocks;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t indent = indent_of(lines[i]);
        const std::string_view opening = trim_right(lines[i].substr(indent));
        if (!opening.starts_with("```")) continue;
        const auto ticks = opening.find_first_not_of('`');
        const std::string_view info =
            ticks == std::string_view::npos ? std::string_view() : opening.substr(ticks);
        std::vector<std::string_view> body;
        std::size_t close = i + 1;
        for (; close < lines.size(); ++close) {
            const std::string_view line = trim_right(lines[close]);
            if (line.substr(indent_of(line)).starts_with("```")) break;
            body.push_back(unindent(lines[close], indent));
        }
        if (info == "console") {
            blocks.examples.push_back(parse_console(body, i + 2));
        } else if (info.starts_with("file=")) {
            DocFile file{std::string(info.substr(5)), {}};
            for (std::string_view line : body)
                file.text += std::string(line) + "\n";
            blocks.files.push_back(std::move(file));
        }
        // Landing on the closing fence lets the loop step past it; otherwise it would be taken for
        // the opening of another block. An unclosed block runs to the end of the text.
        i = close;
    }
    return blocks;
}

bool output_matches(const std::vector<std::string>& expected,
                    const std::vector<std::string>& actual) {
    return lines_match(expected, 0, actual, 0);
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        auto end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        lines.emplace_back(trim_right(text.substr(start, end - start)));
        start = end + 1;
    }
    while (!lines.empty() && lines.back().empty())
        lines.pop_back();
    return lines;
}

} // namespace scenario
