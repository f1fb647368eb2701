// The Windows desktop in text mode: while a dialog or message box waits for a key, the screen
// shows it over the desktop, each window's pixels scaled to the 80 x 25 cells.
#pragma once
#include "platform/win16/system.h"

namespace win16 {

void draw_desktop(System& system);

} // namespace win16
