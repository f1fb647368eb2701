// Whether terminfo describes the terminal that TERM names, asked before the terminal library
// sets up a screen for it.
#pragma once

namespace conio {

// True when TERM names a terminal that terminfo has an entry for. Kept apart from the screen
// code because terminfo's header defines a macro for every capability name.
bool terminfo_knows_terminal(int fd);

} // namespace conio
