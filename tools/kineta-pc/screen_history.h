// Every distinct screen a run showed, in order, each with the virtual time it was shown at and
// why it was kept: a program waited for a key, a screen stood while time passed (a notice:
// "Please wait", the port search, the boot), or the program ended. Consecutive identical
// screens are kept once. Only virtual time decides what is kept, so a paced run and one at
// full speed keep the same screens.
#pragma once
#include "platform/bus/timing.h"
#include "platform/conio/screen_dump.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace launcher {

enum class ScreenWhy { Key, Notice, End };
std::string_view why_name(ScreenWhy why); // "key", "notice", "end"

struct KeptScreen {
    std::uint64_t ms = 0; // virtual time since the first power-on
    ScreenWhy why = ScreenWhy::Notice;
    conio::TextPage page;
};

class ScreenHistory {
  public:
    // A look at the screen as time passes (the front end looks at a fixed virtual period). A
    // screen unlike the last one kept that is still there at the next look has stood: it is
    // kept as a notice, with the time it was first seen.
    void look(const conio::TextPage& page, pc::timing::Nanoseconds now);
    // Kept now (a key is awaited, the program ended), unless it is the last one kept; a key
    // awaited on the last one kept makes it a screen that waited for a key.
    void keep(const conio::TextPage& page, pc::timing::Nanoseconds now, ScreenWhy why);
    // The screens kept since the last cut, for one program's run; the next run starts afresh.
    std::vector<KeptScreen> cut();
    // What is kept since the last cut.
    const std::vector<KeptScreen>& current() const { return kept_; }

  private:
    struct Seen {
        conio::TextPage page;
        pc::timing::Nanoseconds at;
    };
    bool is_last(const conio::TextPage& page) const;
    std::vector<KeptScreen> kept_;
    std::optional<Seen> candidate_; // unlike the last kept, seen once
};

} // namespace launcher
