// A terminfo look-up without a screen: a newterm that fails keeps memory it never gives back,
// setupterm followed by del_curterm does not.
#include "platform/conio/terminfo.h"

#include <curses.h>
#include <term.h>

namespace conio {

bool terminfo_knows_terminal(int fd) {
    int found = 0;
    if (setupterm(nullptr, fd, &found) != OK) return false;
    del_curterm(cur_term);
    return true;
}

} // namespace conio
