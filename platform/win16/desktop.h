// The Windows desktop in text mode: while a dialog or message box waits for a key, the screen
// shows it over the desktop as a form of its controls (desktop.cpp says why).
#pragma once
#include "platform/win16/system.h"

namespace win16 {

void draw_desktop(System& system);

} // namespace win16
