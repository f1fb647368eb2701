// Where a run's keys come from and where its console goes: a key script (the console text
// copied to kineta-pc's standard output), or the terminal as keyboard and screen.
#pragma once
#include "platform/dos/keyboard.h"

#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

namespace pc {
class Vga;
}
namespace dos {
class System;
}

namespace launcher {

struct RunSummary;

class FrontEnd {
  public:
    virtual ~FrontEnd() = default;
    // The run is over: give the terminal back, say how it ended.
    virtual void finish(const RunSummary& summary) = 0;
};

// The terminal when there is no key script, `allow_terminal` holds and standard input and
// output are terminals; otherwise the script (none: no keys at all).
std::unique_ptr<FrontEnd> make_front_end(const std::optional<std::vector<dos::Key>>& keys,
                                         bool allow_terminal, pc::Vga& vga, dos::System& system,
                                         std::ostream& out);

} // namespace launcher
