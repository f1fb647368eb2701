// The terminal front end of the virtual PC: shows the VGA's text page (code page 437 as
// Unicode, the 16 colours, the hardware cursor) and is the keyboard. The screen is drawn each
// time a program waits for a key, so the user always sees what the program has written, and
// whenever the launcher asks (a paced run shows the screen as it changes).
//
// An 80 x 24 terminal shows 24 of the PC's 25 rows: row 25 is left out when it holds nothing
// but the frame's bottom edge (box-drawing characters and blanks), otherwise the view scrolls
// so that the cursor's row is visible. A smaller terminal shows a message asking for a bigger
// one instead of the screen; the wait goes on until it is resized (or the user quits with q or
// Ctrl+C). A terminal with more rows shows the launcher's status line under the screen.
// A terminal without colours shows the screen plain: bright text bold, coloured backgrounds
// reversed. One that cannot place its cursor (TERM=dumb) is refused with a clear message.
//
// Keys the PC cannot receive are the launcher's: F12 toggles fast-forward, Ctrl+C interrupts
// the run (the keyboard ends: next() gives nullopt from then on).
#pragma once
#include "platform/devices/vga.h"
#include "platform/dos/keyboard.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace conio {

// The key a terminal key stands for. `code` is what the terminal library read: a character
// (Unicode code point) when `function_key` is false, else one of its key codes (arrows,
// function keys, ...). nullopt: a key the PC keyboard has no equivalent for (ignored).
// Characters outside ASCII are typed as their code page 437 byte when it has them.
std::optional<dos::Key> terminal_key(int code, bool function_key);

// How a VGA attribute is shown on a terminal that offers `colours` colours and `pairs` colour
// pairs. Colour numbers are the terminal's (ANSI order: 0 black, 1 red, 2 green, 3 yellow,
// 4 blue, 5 magenta, 6 cyan, 7 white; 8-15 their bright forms). The blink bit is ignored and
// the background is 0-7.
struct TerminalStyle {
    int foreground; // 0-15 when 16 colours are used, else 0-7 with `bold` for bright
    int background; // 0-7
    bool bold;      // bright text colour on a terminal of 8 colours
    int pair;       // colour pair number; 0 is the terminal's default pair (light grey on black)
    bool colour;    // false: the terminal has no colours; only `bold` applies
};
TerminalStyle terminal_style(std::uint8_t attribute, int colours, int pairs);

// The ANSI colour of a VGA colour (0-15), e.g. VGA 1 blue is ANSI 4, VGA 14 yellow is ANSI 11.
int ansi_colour(int vga_colour);

// The first of the PC's rows a terminal of `terminal_rows` rows shows (0-based): 0 when all 25
// fit or row 25 holds only the frame's bottom edge; otherwise as far down as keeps the
// cursor's row (-1: no cursor) in view.
int first_shown_row(const pc::Vga& vga, int terminal_rows);

// The key that toggles fast-forward: one no PC program can be given.
inline constexpr const char* fast_forward_key_name = "F12";

class Terminal final : public dos::KeyboardSource {
  public:
    // Takes the terminal over (standard input and output). Throws std::runtime_error, with a
    // message for the user, when they are not a terminal the library can drive.
    explicit Terminal(const pc::Vga& vga);
    ~Terminal() override; // gives the terminal back as it was
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    // Draws the screen, then waits for a key (keys typed ahead come first).
    std::optional<dos::Key> next() override;
    // Draws the screen now (or the "too small" message).
    void show();
    // Takes what was typed without waiting: the launcher's keys act at once, keys for the PC
    // are kept for next().
    void poll();
    // A line under the PC's screen, where the terminal has the room: `paced` normally,
    // `forward` while F12 has fast-forward on (F12 may come while a program waits for a key).
    void set_status(std::string paced, std::string forward);

    bool fast_forward() const { return fast_forward_; }
    bool interrupted() const { return interrupted_; }

    // Whether standard input and output are both a terminal.
    static bool available();

  private:
    struct Screen;
    // Acts on one key read: the launcher's own keys here; a key for the PC is given back.
    std::optional<dos::Key> take(int got, unsigned code);
    const pc::Vga& vga_;
    std::unique_ptr<Screen> screen_;
    bool fast_forward_ = false;
    bool interrupted_ = false;
};

} // namespace conio
