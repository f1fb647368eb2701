// Modal dialogs and message boxes: the templates made into windows, the modal loop, and the
// keys of the keyboard stream as a dialog takes them (Enter, Escape, Tab, arrows, Space,
// Alt+F4, Click:N).
#pragma once
#include "platform/dos/keyboard.h"
#include "platform/win16/system.h"

namespace win16 {

// Gives a key to the innermost modal window.
void modal_key(System& system, HWND modal, const dos::Key& key);
// The push button Enter presses in `modal`: the focused push button, else the default one
// (the dialog's DM_GETDEFID answer, IDOK when it has none); 0 when there is no such button.
HWND enter_button(System& system, HWND modal);
// Whether Tab or an arrow key would move the focus in `modal` from where it stands now.
bool focus_can_move(System& system, HWND modal);
// Where a modal window waits for a key, for a run that ran out of keys: 'in the message box
// "Go on?", where Enter presses Yes'.
std::string modal_waiting(System& system, HWND modal);
// Runs the modal loop of `modal` until its dialog state says it ended.
void run_modal_loop(System& system, HWND modal);

// Dialog units to pixels with the dialog font's base units (MS Sans Serif 8: 6 x 13).
inline constexpr int dialog_base_x = 6;
inline constexpr int dialog_base_y = 13;
// Frame and caption of a modal-frame dialog window, in pixels.
inline constexpr int dialog_frame = 4;
inline constexpr int caption_height = 20;

} // namespace win16
