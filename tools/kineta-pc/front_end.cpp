#include "tools/kineta-pc/front_end.h"

#include "platform/conio/screen_dump.h"
#include "platform/conio/terminal.h"
#include "platform/dos/system.h"
#include "tools/kineta-pc/report.h"

#include <ostream>

namespace launcher {

namespace {

// What a program writes to standard output, as UTF-8 text for a host stream.
void write_console(std::ostream& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\r') continue;
        if (byte < 0x80)
            out << c;
        else
            out << conio::cp437_to_utf8(byte);
    }
    out.flush();
}

// Keys from a script; what the programs write to standard output goes to ours at once.
class ScriptFrontEnd final : public FrontEnd {
  public:
    ScriptFrontEnd(std::vector<dos::Key> keys, dos::System& system, std::ostream& out) {
        system.set_keyboard(std::make_shared<dos::ScriptKeyboard>(std::move(keys)));
        system.set_console_sink([&out](std::string_view text) { write_console(out, text); });
    }
    void finish(const RunSummary&) override {}
};

// The terminal is the keyboard and the screen. The programs' standard output cannot be shown
// over the screen, so it is kept and written once the terminal is given back.
class TerminalFrontEnd final : public FrontEnd {
  public:
    TerminalFrontEnd(const pc::Vga& vga, dos::System& system, std::ostream& out)
        : system_(system), out_(out) {
        system.set_keyboard(std::make_shared<conio::Terminal>(vga));
    }
    void finish(const RunSummary& summary) override {
        system_.set_keyboard(nullptr); // the last owner: the terminal is given back here
        for (const RunRecord& run : summary.runs)
            write_console(out_, run.outcome.console);
        if (!summary.runs.empty()) {
            const dos::RunOutcome& last = summary.runs.back().outcome;
            out_ << "kineta-pc: " << last.program << " ended: " << dos::end_name(last.end);
            if (last.end == dos::RunOutcome::End::Exit) out_ << " " << last.status;
            out_ << "\n";
        }
    }

  private:
    dos::System& system_;
    std::ostream& out_;
};

} // namespace

std::unique_ptr<FrontEnd> make_front_end(const std::optional<std::vector<dos::Key>>& keys,
                                         bool allow_terminal, pc::Vga& vga, dos::System& system,
                                         std::ostream& out) {
    if (!keys && allow_terminal && conio::Terminal::available())
        return std::make_unique<TerminalFrontEnd>(vga, system, out);
    return std::make_unique<ScriptFrontEnd>(keys.value_or(std::vector<dos::Key>{}), system, out);
}

} // namespace launcher
