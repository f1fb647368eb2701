// The runnable examples of the Markdown documentation, so a test can run them as written.
//
// An example is a fenced block with the info string `console`. In it, a line that starts with
// `$ ` is a command (a line ending in `\` goes on with the next); the lines after a command,
// up to the next one, are what it prints (standard output and standard error together), and a
// command with no such lines has its output left unchecked. A command ends with status 0
// unless its comment (after ` #`) says `exit status N`. In the lines shown, `...` stands for any
// text, and a line of `...` alone for any number of lines.
//
// A fenced block with the info string `file=NAME` is a file the examples use: every example
// runs in a folder that holds it.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace scenario {

struct DocCommand {
    std::string command;             // as the shell is given it
    int status = 0;                  // the exit status it ends with
    std::vector<std::string> output; // the lines shown after it; empty: not checked
    std::size_t line = 0;            // where it stands in its file, from 1
};

struct DocExample {
    std::size_t line = 0; // of the opening fence, from 1
    std::vector<DocCommand> commands;
};

struct DocFile {
    std::string name;
    std::string text;
};

struct DocBlocks {
    std::vector<DocExample> examples;
    std::vector<DocFile> files;
};

DocBlocks find_doc_blocks(std::string_view markdown);

// True when the lines of `actual` are those `expected` shows.
bool output_matches(const std::vector<std::string>& expected,
                    const std::vector<std::string>& actual);

// Text as lines, the trailing blanks of each and the blank lines at the end left out.
std::vector<std::string> lines_of(std::string_view text);

} // namespace scenario
