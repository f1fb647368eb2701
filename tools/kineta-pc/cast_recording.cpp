/*
 * Turns text pages into terminal output and appends them to a recording file. The constructor
 * writes the header, frame compares each page with the last one written and adds an event, and
 * close reports a failed write. ansi_row builds each redrawn row from a cursor move, colour codes
 * and UTF-8 characters.
 */
#include "tools/kineta-pc/cast_recording.h"

#include "platform/conio/terminal.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <stdexcept>

namespace launcher {

namespace {

std::string sgr(std::uint8_t attribute) {
    const int fg = conio::ansi_colour(attribute & 0x0F);
    const int bg = conio::ansi_colour((attribute >> 4) & 0x07);
    std::string code = "\x1b[0;";
    // Text colours 0 to 7 become codes 30 to 37 and 8 to 15 become 90 to 97: 12 gives 90 + 12 - 8
    // = 94.
    code += std::to_string(fg < 8 ? 30 + fg : 90 + fg - 8);
    code += ';';
    code += std::to_string(40 + bg);
    if (attribute & 0x80) code += ";5";
    code += 'm';
    return code;
}

std::string move_to(int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
}

} // namespace

std::string ansi_row(const conio::TextPage& page, int row) {
    std::string text = move_to(row, 0);
    // No attribute byte equals -1, so the first cell sets its colours whatever the row before left
    // behind.
    int attribute = -1;
    for (int column = 0; column < pc::Vga::columns; ++column) {
        const auto cell = page.at(row, column);
        if (cell.attribute != attribute) {
            attribute = cell.attribute;
            text += sgr(cell.attribute);
        }
        text += conio::cp437_to_utf8(cell.character == 0 ? ' ' : cell.character);
    }
    return text;
}

CastRecording::CastRecording(const std::filesystem::path& path)
    : path_(path), out_(path, std::ios::binary | std::ios::trunc) {
    if (!out_) throw std::runtime_error("cannot write the recording to " + path.string());
    const nlohmann::ordered_json header = {{"version", 2},
                                           {"width", pc::Vga::columns},
                                           {"height", pc::Vga::rows},
                                           {"title", "kineta-pc run"},
                                           {"env", {{"TERM", "xterm-256color"}}}};
    out_ << header.dump() << "\n";
}

void CastRecording::frame(const conio::TextPage& page, pc::timing::Nanoseconds now) {
    if (last_ && *last_ == page) return;
    std::string text = last_ ? "" : "\x1b[2J";
    for (int row = 0; row < pc::Vga::rows; ++row) {
        // Without an earlier page every row counts as changed, which also keeps the loop below
        // from reading an empty last_.
        bool changed = !last_;
        for (int column = 0; column < pc::Vga::columns && !changed; ++column)
            changed = !(last_->at(row, column) == page.at(row, column));
        if (changed) text += ansi_row(page, row);
    }
    text += "\x1b[0m";
    if (page.cursor_row >= 0)
        text += move_to(page.cursor_row, page.cursor_column) + "\x1b[?25h";
    else
        text += "\x1b[?25l";
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%.6f", static_cast<double>(now) / 1e9);
    // The time is a JSON number written by hand so it keeps six decimals.
    out_ << "[" << stamp << ", \"o\", " << nlohmann::json(text).dump() << "]\n";
    last_ = page;
}

void CastRecording::close() {
    // Closing writes out what is still buffered, so a full disk can show up only here; the
    // destructor would drop that error silently.
    out_.close();
    if (!out_) throw std::runtime_error("cannot write the recording to " + path_.string());
}

} // namespace launcher
