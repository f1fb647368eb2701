/*
 * Connects a running PC to its user. The constructor picks a terminal or a key script, then
 * installs a keyboard and a clock onlooker that both lead back into the shared Parts. From there
 * look() runs at each virtual period and next_key() whenever a program waits for a key; both
 * record the screen first and then take the user's commands. program_ended() cuts the history per
 * program, and finish() closes the recordings and releases the terminal. The destructor detaches
 * the callbacks, since they refer to Parts.
 */
#include "tools/kineta-pc/front_end.h"

#include "platform/bus/machine.h"
#include "platform/conio/screen_dump.h"
#include "platform/conio/terminal.h"
#include "platform/devices/vga.h"
#include "platform/dos/system.h"
#include "tools/kineta-pc/cast_recording.h"
#include "tools/kineta-pc/key_recording.h"
#include "tools/kineta-pc/pc_folder.h"
#include "tools/kineta-pc/report.h"

#include <atomic>
#include <csignal>
#include <fstream>
#include <ostream>
#include <sstream>

namespace launcher {

namespace {

// The terminal is drawn at most this often, whatever the speed.
constexpr Nanoseconds redraw_interval = 1'000'000'000 / 30;

// SIGINT outside the terminal's raw mode (a scripted run started from a shell).
std::atomic<bool> sigint_seen{false};
// A signal handler may do very little, so it only sets the flag; take_commands acts on it at its
// next call.
extern "C" void on_sigint(int) {
    sigint_seen = true;
}

// What a program writes to standard output, as UTF-8 text for a host stream.
void write_console(std::ostream& out, std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // DOS ends lines with CR LF; dropping the CR leaves the host's LF.
        if (byte == '\r') continue;
        if (byte < 0x80)
            out << c;
        else
            out << conio::cp437_to_utf8(byte);
    }
    out.flush();
}

std::string speed_text(double speed) {
    std::ostringstream text;
    text << speed;
    return text.str();
}

} // namespace

// Members are built in the order they are declared, so wall must stay above pacer, which is
// constructed from it.
struct FrontEnd::Parts {
    Parts(const FrontEndOptions& options, pc::Machine& pc, const pc::Vga& screen, dos::System& dos,
          std::ostream& output)
        : machine(pc), vga(screen), system(dos), out(output),
          wall(options.wall ? *options.wall : host_wall_clock()), pacer(wall, 0) {}

    pc::Machine& machine;
    const pc::Vga& vga;
    dos::System& system;
    std::ostream& out;
    WallClock& wall;
    // In a terminal run this object is held twice, here and in keys. Both must let go before the
    // terminal is released.
    std::shared_ptr<conio::Terminal> terminal;
    std::shared_ptr<dos::KeyboardSource> keys; // the terminal or the script
    double speed = 0;
    Pacer pacer;
    ScreenHistory history;
    std::optional<CastRecording> cast;
    std::optional<std::filesystem::path> record_keys;
    std::vector<dos::Key> typed;
    bool interrupted = false;
    std::optional<conio::TextPage> drawn;
    Nanoseconds drawn_at = 0;
    void (*previous_sigint)(int) = SIG_DFL;

    // Ctrl+C, F12 and SIGINT act at once, wherever the PC is.
    void take_commands() {
        if (terminal) {
            terminal->poll();
            if (terminal->fast_forward() != pacer.fast_forward())
                pacer.set_fast_forward(terminal->fast_forward());
        }
        if (!interrupted && (sigint_seen || (terminal && terminal->interrupted()))) {
            interrupted = true;
            pacer.stop();
        }
    }

    void show_status() {
        if (!terminal) return;
        const std::string stop = "   Ctrl+C: stop the run";
        if (speed == 0) {
            terminal->set_status("kineta-pc  full speed" + stop, "kineta-pc  full speed" + stop);
            return;
        }
        terminal->set_status(
            "kineta-pc  speed " + speed_text(speed) + "  (F12: fast-forward)" + stop,
            "kineta-pc  fast-forward (F12: back to speed " + speed_text(speed) + ")" + stop);
    }

    void redraw(const conio::TextPage& page) {
        if (drawn && *drawn == page) return;
        const Nanoseconds now = wall.now();
        // Measured in wall time, about 33 ms. A page skipped here is not noted as drawn, so a
        // later look draws it if it still differs.
        if (drawn && now - drawn_at < redraw_interval) return;
        terminal->show();
        drawn = page;
        drawn_at = now;
    }

    // The onlooker: what the PC shows at this moment of virtual time.
    void look() {
        const Nanoseconds now = machine.clock().now();
        const conio::TextPage page = conio::text_page(vga);
        history.look(page, now);
        if (cast) cast->frame(page, now);
        take_commands();
        if (terminal) redraw(page);
        // Comes last because it may wait; the callback lets Ctrl+C and F12 through meanwhile.
        pacer.keep_pace(now, [this] { take_commands(); });
    }

    std::optional<dos::Key> next_key() {
        const Nanoseconds now = machine.clock().now();
        const conio::TextPage page = conio::text_page(vga);
        history.keep(page, now, ScreenWhy::Key);
        if (cast) cast->frame(page, now);
        take_commands();
        // Commands are taken before and after the read, since Ctrl+C may arrive while next()
        // waits. Returning no key tells the program that the keyboard has ended.
        if (interrupted) return std::nullopt;
        std::optional<dos::Key> key = keys ? keys->next() : std::nullopt;
        take_commands();
        if (interrupted || !key) return std::nullopt;
        // Only keys really handed to a program are recorded, not one dropped by an interrupt.
        typed.push_back(*key);
        if (terminal) {
            drawn = page; // next() drew it
            // The user's time at the keyboard is not the PC's: the wait a key costs in
            // virtual time is not slept again.
            pacer.restart(machine.clock().now() + dos::key_wait);
        }
        return key;
    }

    // The keyboard the programs read: the front end's, which keeps the screen that waits.
    struct Keyboard final : dos::KeyboardSource {
        explicit Keyboard(Parts& owner) : parts(owner) {}
        std::optional<dos::Key> next() override { return parts.next_key(); }
        Parts& parts;
    };
};

FrontEnd::FrontEnd(const FrontEndOptions& options, pc::Machine& machine, const pc::Vga& vga,
                   dos::System& system, std::ostream& out)
    : parts_(std::make_unique<Parts>(options, machine, vga, system, out)) {
    Parts& p = *parts_;
    // A key script wins over the terminal. With neither, an empty script stands in, so the first
    // wait for a key finds the keyboard ended.
    if (!options.keys && options.allow_terminal && conio::Terminal::available()) {
        try {
            p.terminal = std::make_shared<conio::Terminal>(vga);
        } catch (const std::runtime_error& unusable) {
            throw InputError(unusable.what());
        }
        p.keys = p.terminal;
    } else {
        p.keys =
            std::make_shared<dos::ScriptKeyboard>(options.keys.value_or(std::vector<dos::Key>{}));
        // Set only without a terminal, where output can go straight through; finish() writes it
        // out otherwise.
        system.set_console_sink([&out](std::string_view text) { write_console(out, text); });
    }
    // Zero means no pacing: a terminal run defaults to 1, a scripted one to full speed.
    p.speed = options.speed.value_or(p.terminal ? 1.0 : 0.0);
    p.pacer.set_speed(p.speed);
    if (options.record) p.cast.emplace(*options.record);
    p.record_keys = options.record_keys;
    p.show_status();
    // Cleared before the handler goes in, so a signal left from an earlier front end does not stop
    // this run.
    sigint_seen = false;
    p.previous_sigint = std::signal(SIGINT, on_sigint);
    system.set_keyboard(std::make_shared<Parts::Keyboard>(p));
    machine.clock().set_onlooker(look_period, [&p] { p.look(); });
}

FrontEnd::~FrontEnd() {
    parts_->machine.clock().set_onlooker(look_period, nullptr);
    parts_->system.set_keyboard(nullptr);
    parts_->system.set_console_sink(nullptr);
    // SIG_ERR means the handler could not be installed, so there is no earlier one to put back.
    std::signal(SIGINT, parts_->previous_sigint == SIG_ERR ? SIG_DFL : parts_->previous_sigint);
}

std::vector<KeptScreen> FrontEnd::program_ended() {
    Parts& p = *parts_;
    p.history.keep(conio::text_page(p.vga), p.machine.clock().now(), ScreenWhy::End);
    return p.history.cut();
}

bool FrontEnd::interrupted() const {
    return parts_->interrupted;
}

bool FrontEnd::on_terminal() const {
    return parts_->terminal != nullptr;
}

double FrontEnd::speed() const {
    return parts_->speed;
}

void FrontEnd::finish(const RunSummary& summary) {
    Parts& p = *parts_;
    // Detached first, so no further look can add a frame to a closed recording or draw on a
    // released terminal.
    p.machine.clock().set_onlooker(look_period, nullptr);
    if (p.cast) {
        p.cast->frame(conio::text_page(p.vga), p.machine.clock().now());
        p.cast->close();
    }
    if (p.record_keys) {
        std::ofstream file(*p.record_keys, std::ios::binary | std::ios::trunc);
        file << key_script_text(p.typed);
        // Closing flushes the stream, so the test below catches a late write error as well as a
        // failed open.
        file.close();
        if (!file) throw std::runtime_error("cannot write the keys to " + p.record_keys->string());
    }
    // Without a terminal the console output has already been written as it came. After the reset
    // below, on_terminal() answers false, so a caller that needs it must ask before finish().
    if (!p.terminal) return;
    p.system.set_keyboard(nullptr);
    p.keys.reset();
    p.terminal.reset(); // the last owner: the terminal is given back here
    // The programs' standard output could not be shown over the screen: it comes now.
    for (const RunRecord& run : summary.runs)
        write_console(p.out, run.outcome.console);
    if (!summary.runs.empty()) {
        const dos::RunOutcome& last = summary.runs.back().outcome;
        p.out << "kineta-pc: " << last.program << " ended: " << dos::end_name(last.end);
        if (last.end == dos::RunOutcome::End::Exit) p.out << " " << last.status;
        if (p.interrupted) p.out << " (interrupted)";
        p.out << "\n";
    }
}

} // namespace launcher
