// The run as the user watches it. Where the keys come from (a key script, or the terminal as
// keyboard and screen) and everything that looks at the PC while it runs: the screen history
// (every screen the programs showed), the pacing against the wall clock, the terminal's
// redraws, the asciicast recording and the record of the keys typed. All of it looks at the
// PC through one onlooker of the virtual clock, at a fixed virtual period, so none of it
// changes what the PC does: a paced run and one at full speed give the same report.
#pragma once
#include "platform/dos/keyboard.h"
#include "tools/kineta-pc/pacing.h"
#include "tools/kineta-pc/screen_history.h"

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

namespace pc {
class Machine;
class Vga;
} // namespace pc
namespace dos {
class System;
}

namespace launcher {

struct RunSummary;

// How often the front end looks at the PC, in virtual time: 30 times a virtual second, so a
// run at speed 1 redraws the terminal at most 30 times a second.
inline constexpr Nanoseconds look_period = 1'000'000'000 / 30;

struct FrontEndOptions {
    std::optional<std::vector<dos::Key>> keys; // a key script; none: the terminal, if any
    bool allow_terminal = true;
    std::optional<double> speed;                 // 0: max; none: 1 in a terminal, max otherwise
    std::optional<std::filesystem::path> record; // asciicast v2
    std::optional<std::filesystem::path> record_keys; // the keys, as a key script
    WallClock* wall = nullptr;                        // none: the host's
};

class FrontEnd {
  public:
    // Takes the keyboard of `system` and looks on through `machine`'s clock. Throws InputError
    // when the terminal cannot show the PC's screen.
    FrontEnd(const FrontEndOptions& options, pc::Machine& machine, const pc::Vga& vga,
             dos::System& system, std::ostream& out);
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // A program ended: the screens it showed, the last one kept as its end.
    std::vector<KeptScreen> program_ended();
    // Ctrl+C (or SIGINT) came: the keyboard has ended, the run goes on at full speed to the
    // next key a program waits for, where it stops.
    bool interrupted() const;
    bool on_terminal() const;
    double speed() const;
    // The run is over: the terminal given back, how it ended said, the recordings closed.
    void finish(const RunSummary& summary);

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

} // namespace launcher
