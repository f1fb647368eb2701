// The run's terminal view as an asciicast v2 file (asciinema's format): a header line with the
// screen's size, then one event line per change of the screen, stamped with the run's virtual
// time, whose text redraws the rows that changed with ANSI colours and places the cursor.
#pragma once
#include "platform/bus/timing.h"
#include "platform/conio/screen_dump.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace launcher {

// The ANSI text that draws row `row` of `page` from its first column (SGR colours: the
// attribute's text colour, its background, blink as SGR 5).
std::string ansi_row(const conio::TextPage& page, int row);

class CastRecording {
  public:
    // Opens the file and writes the header; throws std::runtime_error when it cannot.
    explicit CastRecording(const std::filesystem::path& path);
    // The screen at virtual time `now`: an event when it differs from the last one written.
    void frame(const conio::TextPage& page, pc::timing::Nanoseconds now);
    // Flushes; throws std::runtime_error when the file could not be written.
    void close();

  private:
    std::filesystem::path path_;
    std::ofstream out_;
    std::optional<conio::TextPage> last_;
};

} // namespace launcher
